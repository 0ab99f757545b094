// The maintenance page: reset actions that make a recorder service redo its work on a table,
// browsing tables page by page, emptying the framework cache, rewriting storage paths and the
// channels' exchange-line report. Every change asks twice: a typed word or checked values, then
// the browser's own dialog.
(function () {
  'use strict';

  var TEXT = {
    tablesFailed: 'خطا در فهرست جدولها: ',
    noTable: 'جدول متناظر انتخاب نشده است',
    typeYes: 'برای اجرا عبارت «بله» را در کادر تأیید تایپ کنید',
    running: 'در حال اجرای عملیات… روی جدولهای بزرگ ممکن است چند دقیقه طول بکشد؛ تا پایان منتظر بمانید.',
    done: 'انجام شد (',
    rows: ' سطر)',
    runFailed: 'اجرا ناموفق: ',
    browseFailed: 'نمایش ناموفق: ',
    noRows: 'سطری نمایش داده نشد',
    rowsWord: ' سطر — صفحه ',
    of: ' از ',
    loading: 'در حال بارگذاری…',
    cacheTypeYes: 'برای پاکسازی عبارت «بله» را تایپ کنید',
    cacheAsk: 'پاکسازی کامل VF_VFCache؟',
    cleared: 'پاک شد (',
    clearing: 'در حال پاکسازی…',
    clearFailed: 'پاکسازی ناموفق: ',
    pathsInvalid: 'مقدار قدیم و جدید باید متفاوت و غیرخالی باشند',
    pathsUpdating: 'در حال اعمال مسیرها…',
    pathsFailed: 'اعمال ناموفق: ',
    reportFailed: 'گزارش ناموفق: ',
    matched: 'تطبیقیافته',
    missing: 'بدون خط',
    noChannels: 'کانالی یافت نشد',
    noAnswer: settingsPage.NETWORK_ERROR
  };
  var YES = 'بله';
  var PER_PAGE = 50;
  var CACHE_TABLE = 'VF_VFCache';
  var PATH_TABLE = 'OfflinePath';
  var CHANNEL_TABLE = 'OfflineChannel';
  // The table kind of each action; the rest work on a call table.
  var CALL_CENTER_ACTIONS = ['ccmapper_callcenter', 'ccdecoder'];
  var TABLELESS_ACTIONS = ['co_reset'];

  function byId(id) {
    return document.getElementById(id);
  }

  var statusBox = byId('pageStatus');
  var callinfoTable = byId('callinfoTable');
  var ccTable = byId('ccTable');
  var actionSelect = byId('actionSelect');
  var reprocessConfirm = byId('reprocessConfirm');
  var reprocessBtn = byId('reprocessBtn');
  var browseTable = byId('browseTable');
  var browseFilter = byId('browseFilter');
  var browseBtn = byId('browseBtn');
  var browsePrev = byId('browsePrev');
  var browseNext = byId('browseNext');
  var browseInfo = byId('browseInfo');
  var browseGrid = byId('browseGrid');
  var cacheConfirm = byId('cacheConfirm');
  var clearCacheBtn = byId('clearCacheBtn');
  var pathFrom = byId('pathFrom');
  var pathTo = byId('pathTo');
  var updatePathBtn = byId('updatePathBtn');
  var coBtn = byId('coBtn');
  var coCard = byId('coCard');
  var coTable = byId('coTable');
  if (!statusBox || !reprocessBtn || !browseGrid || !coTable) return;

  var browsePage = 1;
  var changeButtons = [reprocessBtn, clearCacheBtn, updatePathBtn];

  var status = settingsPage.statusLine(statusBox);
  var showStatus = status.show;
  var call = settingsPage.send;

  // A change runs alone: its buttons stay disabled until its answer, however long it takes.
  function runChange(busyText, request, onDone, failurePrefix) {
    changeButtons.forEach(function (button) { button.disabled = true; });
    showStatus('busy', busyText);
    return request().then(function (data) {
      showStatus('ok', onDone(data));
    }, function (err) {
      showStatus('err', failurePrefix + err.message);
    }).then(function () {
      changeButtons.forEach(function (button) { button.disabled = false; });
    });
  }

  function doneText(data, prefix) {
    if (typeof data.message === 'string' && data.message !== '') return data.message;
    return prefix + String(data.affected) + TEXT.rows;
  }

  function fillSelect(select, names) {
    select.textContent = '';
    (Array.isArray(names) ? names : []).forEach(function (name) {
      var option = ui.el('option', '', name);
      option.value = name;
      select.appendChild(option);
    });
  }

  function loadTables() {
    return call('GET', '/api/settings/dbadmin/tables').then(function (data) {
      fillSelect(callinfoTable, data.callinfo_tables);
      fillSelect(ccTable, data.cc_tables);
      var browsable = [].concat(Array.isArray(data.callinfo_tables) ? data.callinfo_tables : [],
        Array.isArray(data.cc_tables) ? data.cc_tables : []);
      if (data.has_vf_cache === true) browsable.push(CACHE_TABLE);
      browsable.push(PATH_TABLE);
      fillSelect(browseTable, browsable);
    }, function (err) {
      showStatus('err', TEXT.tablesFailed + err.message);
    });
  }

  // ---- Reset actions ----

  function tableForAction(action) {
    if (TABLELESS_ACTIONS.indexOf(action) >= 0) return '';
    return CALL_CENTER_ACTIONS.indexOf(action) >= 0 ? ccTable.value : callinfoTable.value;
  }

  reprocessBtn.addEventListener('click', function () {
    var action = actionSelect.value;
    var table = tableForAction(action);
    if (TABLELESS_ACTIONS.indexOf(action) < 0 && !table) {
      showStatus('err', TEXT.noTable);
      return;
    }
    if (reprocessConfirm.value.trim() !== YES) {
      showStatus('err', TEXT.typeYes);
      return;
    }
    if (!window.confirm('اجرای عملیات روی «' + (table || CHANNEL_TABLE) + '»؟')) return;
    runChange(TEXT.running, function () {
      return call('POST', '/api/settings/dbadmin/reprocess', { action: action, table: table, confirm: true });
    }, function (data) {
      return doneText(data, TEXT.done);
    }, TEXT.runFailed);
  });

  // ---- Browsing ----

  function cellText(value) {
    if (value === null || value === undefined) return ui.el('span', 'muted', 'NULL');
    return document.createTextNode(typeof value === 'object' ? JSON.stringify(value) : String(value));
  }

  function renderGrid(columns, rows) {
    var head = browseGrid.tHead;
    var body = browseGrid.tBodies[0];
    head.textContent = '';
    body.textContent = '';
    var headRow = document.createElement('tr');
    columns.forEach(function (name) { headRow.appendChild(ui.el('th', '', name)); });
    head.appendChild(headRow);
    if (rows.length === 0) {
      var emptyRow = ui.el('tr', 'empty-row');
      var cell = ui.el('td', '', TEXT.noRows);
      cell.colSpan = Math.max(columns.length, 1);
      emptyRow.appendChild(cell);
      body.appendChild(emptyRow);
      return;
    }
    rows.forEach(function (values) {
      var row = document.createElement('tr');
      (Array.isArray(values) ? values : []).forEach(function (value) {
        var td = document.createElement('td');
        td.appendChild(cellText(value));
        row.appendChild(td);
      });
      body.appendChild(row);
    });
  }

  function loadBrowse(page) {
    var table = browseTable.value;
    if (!table) return;
    var url = '/api/settings/dbadmin/browse?table=' + encodeURIComponent(table) + '&page=' + page +
      '&per_page=' + PER_PAGE;
    var filter = browseFilter.value;
    if (filter !== '') url += '&filter=' + encodeURIComponent(filter);
    browseInfo.textContent = TEXT.loading;
    call('GET', url).then(function (data) {
      var total = typeof data.total === 'number' ? data.total : 0;
      var shown = typeof data.page === 'number' && data.page > 0 ? data.page : page;
      browsePage = shown;
      var pages = Math.max(1, Math.ceil(total / PER_PAGE));
      renderGrid(Array.isArray(data.columns) ? data.columns : [], Array.isArray(data.rows) ? data.rows : []);
      // The Latin table name is isolated, so the figures after it keep their places.
      browseInfo.textContent = '';
      var name = ui.el('bdi', '', table);
      name.dir = 'ltr';
      browseInfo.appendChild(name);
      browseInfo.appendChild(document.createTextNode(' — ' + total + TEXT.rowsWord + shown + TEXT.of + pages));
    }, function (err) {
      browseInfo.textContent = '';
      showStatus('err', TEXT.browseFailed + err.message);
    });
  }

  browseBtn.addEventListener('click', function () { loadBrowse(1); });
  browseFilter.addEventListener('keydown', function (event) {
    if (event.key === 'Enter') {
      event.preventDefault();
      loadBrowse(1);
    }
  });
  browsePrev.addEventListener('click', function () {
    if (browsePage > 1) loadBrowse(browsePage - 1);
  });
  browseNext.addEventListener('click', function () { loadBrowse(browsePage + 1); });

  // ---- Cache ----

  clearCacheBtn.addEventListener('click', function () {
    if (cacheConfirm.value.trim() !== YES) {
      showStatus('err', TEXT.cacheTypeYes);
      return;
    }
    if (!window.confirm(TEXT.cacheAsk)) return;
    runChange(TEXT.clearing, function () {
      return call('POST', '/api/settings/dbadmin/clear-cache', { confirm: true });
    }, function (data) {
      cacheConfirm.value = '';
      return doneText(data, TEXT.cleared);
    }, TEXT.clearFailed);
  });

  // ---- Storage paths ----

  updatePathBtn.addEventListener('click', function () {
    var from = pathFrom.value.trim();
    var to = pathTo.value.trim();
    if (from === '' || to === '' || from === to) {
      showStatus('err', TEXT.pathsInvalid);
      return;
    }
    if (!window.confirm('جایگزینی «' + from + '» با «' + to + '» در همه مسیرهای OfflinePath؟')) return;
    runChange(TEXT.pathsUpdating, function () {
      return call('POST', '/api/settings/dbadmin/update-path', { from: from, to: to, confirm: true });
    }, function (data) {
      return doneText(data, TEXT.done);
    }, TEXT.pathsFailed);
  });

  // ---- Exchange-line report ----

  function reportRow(number, channel, matched) {
    var row = document.createElement('tr');
    row.appendChild(ui.el('td', 'row-num', toFarsiNum(number)));
    row.appendChild(ui.el('td', '', channel && channel.name));
    var line = ui.el('td', matched ? 'mono' : 'muted', matched ? channel.callcenter_co : '—');
    row.appendChild(line);
    var badgeCell = document.createElement('td');
    badgeCell.appendChild(ui.el('span', matched ? 'badge badge-on' : 'badge badge-off',
      matched ? TEXT.matched : TEXT.missing));
    row.appendChild(badgeCell);
    return row;
  }

  coBtn.addEventListener('click', function () {
    coBtn.disabled = true;
    call('GET', '/api/settings/dbadmin/co').then(function (data) {
      var matched = Array.isArray(data.matched) ? data.matched : [];
      var missing = Array.isArray(data.missing) ? data.missing : [];
      var body = coTable.tBodies[0];
      body.textContent = '';
      var number = 0;
      matched.forEach(function (channel) { body.appendChild(reportRow(++number, channel, true)); });
      missing.forEach(function (channel) { body.appendChild(reportRow(++number, channel, false)); });
      if (number === 0) {
        var row = ui.el('tr', 'empty-row');
        var cell = ui.el('td', '', TEXT.noChannels);
        cell.colSpan = 4;
        row.appendChild(cell);
        body.appendChild(row);
      }
      coCard.hidden = false;
    }, function (err) {
      showStatus('err', TEXT.reportFailed + err.message);
    }).then(function () {
      coBtn.disabled = false;
    });
  });

  loadTables();
})();
