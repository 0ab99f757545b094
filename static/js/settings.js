// The general settings page: loads the installation-wide settings into four cards, saves what
// the administrator changed, and tests each server's connection from the web server.
(function () {
  'use strict';

  var TEXT = {
    loadFailed: 'خطا در بارگذاری تنظیمات',
    tableMissing: 'جدول تنظیمات در این دیتابیس یافت نشد',
    saving: 'در حال ذخیره…',
    savingStatus: 'در حال ذخیره تنظیمات…',
    saveFailed: 'ذخیره تنظیمات ناموفق: ',
    saved: 'تنظیمات با موفقیت ذخیره شد',
    nothingChanged: 'تغییری برای ذخیره وجود ندارد',
    notSaved: 'تنظیمات ذخیره شد، اما این موارد در این دیتابیس تعریف نشده‌اند و ذخیره نشدند: ',
    networkError: settingsPage.NETWORK_ERROR,
    testing: 'در حال تست…',
    testingStatus: 'در حال تست اتصال ',
    testFailed: 'تست اتصال ناموفق: ',
    passwordHint: 'برای تغییر وارد کنید',
    passwordStored: 'مقدار فعلی: ••••••  (برای تغییر وارد کنید)',
    show: 'نمایش',
    hide: 'پنهان'
  };

  var form = document.getElementById('settingsForm');
  var statusBox = document.getElementById('settingsStatus');
  var saveBtn = document.getElementById('saveSettingsBtn');
  if (!form || !statusBox || !saveBtn) return;

  var fields = Array.prototype.slice.call(form.querySelectorAll('[data-key]'));
  // What each field held when the page loaded or last saved; only fields that differ are sent,
  // so two administrators changing different fields do not undo each other's work.
  var loaded = {};

  var status = settingsPage.statusLine(statusBox);
  var showStatus = status.show;
  var hideStatus = status.hide;

  function kindOf(field) {
    return field.getAttribute('data-kind');
  }

  function currentValue(field) {
    return kindOf(field) === 'bool' ? field.checked : field.value;
  }

  function labelOf(key) {
    var label = form.querySelector('[data-label-for="' + key + '"]');
    return label ? label.textContent : key;
  }

  function clearPassword(field, stored) {
    field.value = '';
    field.setAttribute('placeholder', stored ? TEXT.passwordStored : TEXT.passwordHint);
  }

  function fill(entries) {
    fields.forEach(function (field) {
      var key = field.getAttribute('data-key');
      var entry = entries[key];
      if (!entry || typeof entry !== 'object') return;
      if (kindOf(field) === 'bool') {
        field.checked = entry.value === true;
      } else if (kindOf(field) === 'password') {
        clearPassword(field, entry.has_value === true);
      } else {
        field.value = entry.value === null || entry.value === undefined ? '' : String(entry.value);
      }
      loaded[key] = currentValue(field);
      if (typeof entry.label === 'string' && entry.label !== '') {
        var label = form.querySelector('[data-label-for="' + key + '"]');
        if (label) label.textContent = entry.label;
      }
    });
  }

  function load() {
    ui.requestJSON('GET', '/api/settings').then(function (answer) {
      var data = answer.data;
      if (!answer.ok || !data) {
        showStatus('err', TEXT.loadFailed);
        return;
      }
      if (data.available === false) {
        showStatus('err', typeof data.error === 'string' && data.error ? data.error : TEXT.tableMissing);
        return;
      }
      fill(data.fields && typeof data.fields === 'object' ? data.fields : {});
      hideStatus();
      // Saving is possible only over settings that were read: a save over a failed load would
      // write empty texts and turn every process off.
      saveBtn.disabled = false;
    }, function () {
      showStatus('err', TEXT.loadFailed);
    });
  }

  // The changed fields: check boxes as booleans, the rest as their text. A password is sent
  // only when something was typed into it.
  function changedValues() {
    var body = {};
    fields.forEach(function (field) {
      var key = field.getAttribute('data-key');
      var value = currentValue(field);
      if (kindOf(field) === 'password' ? value !== '' : value !== loaded[key]) body[key] = value;
    });
    return body;
  }

  function afterSave(body, data) {
    var notSaved = Array.isArray(data.not_saved) ? data.not_saved : [];
    Object.keys(body).forEach(function (key) {
      var field = document.getElementById('f_' + key);
      // A value the database could not take stays changed, so the next save tries it again.
      if (!field || notSaved.indexOf(key) >= 0) return;
      if (kindOf(field) === 'string') field.value = field.value.trim();
      loaded[key] = currentValue(field);
    });
    fields.forEach(function (field) {
      if (kindOf(field) === 'password') clearPassword(field, false);
    });
    if (notSaved.length) {
      showStatus('warn', TEXT.notSaved + notSaved.map(labelOf).join('، '));
    } else {
      showStatus('ok', TEXT.saved);
    }
  }

  function save(event) {
    event.preventDefault();
    if (saveBtn.disabled) return;
    var body = changedValues();
    if (!Object.keys(body).length) {
      showStatus('ok', TEXT.nothingChanged);
      return;
    }
    var label = saveBtn.textContent;
    saveBtn.disabled = true;
    saveBtn.textContent = TEXT.saving;
    showStatus('busy', TEXT.savingStatus);
    ui.requestJSON('POST', '/api/settings', body).then(function (answer) {
      var data = answer.data || {};
      if (!answer.ok || data.ok !== true) {
        showStatus('err', TEXT.saveFailed + (data.error || answer.status));
        return;
      }
      afterSave(body, data);
    }, function () {
      showStatus('err', TEXT.saveFailed + TEXT.networkError);
    }).then(function () {
      saveBtn.textContent = label;
      saveBtn.disabled = false;
    });
  }

  // Tests the saved settings of a scope, not what is typed but not yet saved.
  function testConnection(button) {
    var scope = button.getAttribute('data-test-scope');
    var label = button.textContent;
    button.disabled = true;
    button.textContent = TEXT.testing;
    showStatus('busy', TEXT.testingStatus + scope + '…');
    ui.requestJSON('GET', '/api/settings/verify?scope=' + encodeURIComponent(scope)).then(function (answer) {
      var data = answer.data || {};
      if (!answer.ok) {
        showStatus('err', TEXT.testFailed + (data.error || data.message || answer.status));
      } else if (data.ok === true) {
        showStatus('ok', data.message || 'OK');
      } else {
        showStatus('err', data.message || 'NOK');
      }
    }, function () {
      showStatus('err', TEXT.testFailed + TEXT.networkError);
    }).then(function () {
      button.textContent = label;
      button.disabled = false;
    });
  }

  function toggleReveal(button) {
    var field = document.getElementById(button.getAttribute('data-reveal'));
    if (!field) return;
    var reveal = field.type === 'password';
    field.type = reveal ? 'text' : 'password';
    button.textContent = reveal ? TEXT.hide : TEXT.show;
    button.setAttribute('aria-pressed', reveal ? 'true' : 'false');
  }

  form.addEventListener('submit', save);
  form.addEventListener('click', function (event) {
    var button = event.target.closest('button');
    if (!button || !form.contains(button)) return;
    if (button.hasAttribute('data-test-scope')) testConnection(button);
    else if (button.hasAttribute('data-reveal')) toggleReveal(button);
  });

  load();
})();
