// The calls page's export: every call of the search the list shows, downloaded as a CSV file the
// server makes a batch at a time. The button stays disabled while the file comes, counting its
// rows; a failure is told in the page's error box.
'use strict';

(function () {
  var button = document.getElementById('exportBtn');
  if (!button || typeof ui.callsSearchBody !== 'function') return;

  var EXPORT_URL = '/api/search/export';
  var FALLBACK_NAME = 'calls.csv';
  var TEXTS = {
    idle: 'خروجی CSV',
    running: 'در حال تهیه خروجی…',
    calls: 'تماس',
    failed: 'تهیه فایل خروجی ناموفق بود',
    cut: 'دریافت فایل خروجی نیمه‌کاره ماند — اتصال را بررسی کنید و دوباره تلاش کنید',
    code: 'کد'
  };
  var QUOTE = 34; // '"'
  var LINE_FEED = 10;

  var errorBox = document.getElementById('errorBox');
  var el = ui.el;

  function setRunning(rows) {
    button.disabled = true;
    var text = TEXTS.running + (rows > 0 ? ' ' + toFarsiNum(rows) + ' ' + TEXTS.calls : '');
    button.replaceChildren(el('span', 'spinner'), document.createTextNode(' ' + text));
  }

  function setIdle() {
    button.disabled = false;
    button.textContent = TEXTS.idle;
  }

  function showFailure(message) {
    if (errorBox) ui.showError(errorBox, '❌ ' + message);
  }

  // The file name the server gave: the UTF-8 form when present, else the plain one.
  function fileName(disposition) {
    var text = disposition || '';
    var extended = /filename\*=UTF-8''([^;]+)/i.exec(text);
    if (extended) {
      try {
        return decodeURIComponent(extended[1]);
      } catch (e) {
        // a malformed extended name: the plain one below
      }
    }
    var plain = /filename="([^"]*)"/i.exec(text);
    return plain && plain[1] ? plain[1] : FALLBACK_NAME;
  }

  // Counts the rows ended in the bytes so far: line feeds outside quoted fields (a doubled quote
  // inside a field toggles twice). The first is the header's.
  function rowCounter() {
    var inQuotes = false;
    var lines = 0;
    return function (bytes) {
      for (var i = 0; i < bytes.length; i++) {
        if (bytes[i] === QUOTE) inQuotes = !inQuotes;
        else if (bytes[i] === LINE_FEED && !inQuotes) lines += 1;
      }
      return Math.max(lines - 1, 0);
    };
  }

  function save(blob, name) {
    var url = URL.createObjectURL(blob);
    var link = el('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 0);
  }

  function readAll(res) {
    var reader = res.body.getReader();
    var parts = [];
    var count = rowCounter();
    function next() {
      return reader.read().then(function (step) {
        if (step.done) return parts;
        parts.push(step.value);
        setRunning(count(step.value));
        return next();
      });
    }
    return next();
  }

  function failureOf(res) {
    return res.text().then(function (text) {
      var detail = '';
      try {
        var data = JSON.parse(text);
        if (data && typeof data.error === 'string') detail = data.error;
      } catch (e) {
        detail = '';
      }
      return TEXTS.failed + ' (' + TEXTS.code + ' ' + toFarsiNum(res.status) + (detail ? ': ' + detail : '') + ')';
    }, function () {
      return TEXTS.failed;
    });
  }

  function runExport() {
    if (errorBox) ui.hideError(errorBox);
    setRunning(0);
    fetch(EXPORT_URL, {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json', Accept: 'text/csv' },
      body: JSON.stringify(ui.callsSearchBody())
    }).then(function (res) {
      if (res.status === 401) {
        ui.toLoginPage();
        return new Promise(function () {});
      }
      if (!res.ok || !res.body) {
        return failureOf(res).then(function (message) {
          showFailure(message);
          setIdle();
        });
      }
      var name = fileName(res.headers.get('Content-Disposition'));
      return readAll(res).then(function (parts) {
        save(new Blob(parts, { type: 'text/csv;charset=utf-8' }), name);
        setIdle();
      }, function () {
        showFailure(TEXTS.cut);
        setIdle();
      });
    }, function () {
      showFailure(TEXTS.cut);
      setIdle();
    });
  }

  button.addEventListener('click', function () {
    if (!button.disabled) runExport();
  });
})();
