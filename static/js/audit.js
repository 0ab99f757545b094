// The access audit page: who played, downloaded or exported calls, newest first, filtered by
// user, Jalali date range and call number, a page at a time, and the filtered list as a CSV file.
// Every value from the server enters the page as text.
'use strict';

(function () {
  var PER_PAGE = 50;
  var COLUMN_COUNT = 8;
  var DASH = '—';
  var API = '/api/settings/audit';

  var TEXT = {
    count: 'کل: ',
    countUnit: ' مورد',
    none: 'هیچ موردی یافت نشد',
    loading: 'در حال بارگذاری…',
    loadError: 'خطا در بارگذاری گزارش دسترسی',
    badRange: 'تاریخ شروع نباید بعد از تاریخ پایان باشد',
    rows: ' ردیف'
  };
  var ACTIONS = {
    play: { label: 'پخش', badge: 'audit-play' },
    download: { label: 'دانلود', badge: 'audit-download' },
    export: { label: 'خروجی', badge: 'audit-export' }
  };
  // Column captions of the card layout on narrow screens, in column order.
  var COLUMN_LABELS = ['#', 'زمان', 'کاربر', 'نشانی', 'عمل', 'شماره تماس', 'جدول / ردیفها', 'شناسه تماس / جستجو'];

  var el = ui.el;
  var form = document.getElementById('auditForm');
  var body = document.getElementById('auditBody');
  var countLine = document.getElementById('auditCount');
  var pagination = document.getElementById('auditPagination');
  var errorBox = document.getElementById('auditError');
  var searchBtn = document.getElementById('auditSearchBtn');
  var fields = {
    user: document.getElementById('audit_user'),
    from: document.getElementById('audit_from'),
    to: document.getElementById('audit_to'),
    call: document.getElementById('audit_call')
  };
  var pickers = {
    from: attachJalaliPicker(fields.from, fields.from),
    to: attachJalaliPicker(fields.to, fields.to)
  };

  var state = { page: 1, total: 0, filters: {} };
  var requestCount = 0;

  function fa(value) {
    return toFarsiNum(String(value));
  }

  // The filters of the form: ISO dates from the pickers, digits folded to ASCII.
  function readFilters() {
    return {
      user: fields.user.value.trim(),
      from: fields.from.value,
      to: fields.to.value,
      call: ui.asciiDigits(fields.call.value.trim())
    };
  }

  function query(filters, extra) {
    var params = new URLSearchParams();
    Object.keys(filters).forEach(function (key) {
      if (filters[key]) params.set(key, filters[key]);
    });
    Object.keys(extra).forEach(function (key) { params.set(key, extra[key]); });
    return API + '?' + params.toString();
  }

  function showRowMessage(className, text, withSpinner) {
    body.replaceChildren(ui.messageRow(className, text, COLUMN_COUNT, withSpinner));
  }

  function ltrText(className, text) {
    var span = el('span', className, text || DASH);
    span.dir = 'ltr';
    return span;
  }

  // Latin text that may break after each `mark` where the cell is narrow (a table name after
  // its underscores, an export's search after its commas); as text it is unchanged. Left to
  // right, or a search's braces and quotes change places.
  function breakableText(text, mark) {
    if (!text) return ltrText('mono', DASH);
    var span = el('span', 'mono');
    span.dir = 'ltr';
    String(text).split(mark).forEach(function (part, i) {
      if (i > 0) span.append(mark, el('wbr'));
      span.append(part);
    });
    return span;
  }

  // "1405/09/25 14:03:07" as the date over the time, in Persian digits.
  function timeCell(entry) {
    var cell = el('td', 'audit-time');
    var parts = String(entry.time_jalali || '').split(' ');
    if (!parts[0]) {
      cell.appendChild(ltrText('mono', entry.time));
      return cell;
    }
    cell.appendChild(el('span', 'audit-date', fa(parts[0])));
    if (parts[1]) cell.appendChild(el('span', 'audit-clock muted', fa(parts[1])));
    return cell;
  }

  function actionCell(action) {
    var known = ACTIONS[action];
    var cell = el('td');
    cell.appendChild(el('span', 'badge ' + (known ? known.badge : ''), known ? known.label : action));
    return cell;
  }

  function tableRow(entry, index) {
    var isExport = entry.action === 'export';
    var row = el('tr');
    var cells = [
      el('td', 'audit-index', fa(index)),
      timeCell(entry),
      el('td', 'audit-user', entry.user || DASH),
      el('td'),
      actionCell(entry.action),
      el('td', 'audit-number', entry.call_number ? fa(entry.call_number) : DASH),
      el('td'),
      el('td', 'audit-detail')
    ];
    cells[3].appendChild(ltrText('mono', entry.address));
    if (isExport) {
      cells[6].textContent = typeof entry.rows === 'number' ? fa(entry.rows) + TEXT.rows : DASH;
      cells[7].appendChild(breakableText(entry.search, ','));
    } else {
      cells[6].appendChild(breakableText(entry.table, '_'));
      cells[7].appendChild(ltrText('mono audit-callid', entry.call_id));
    }
    return ui.fillRow(row, cells, COLUMN_LABELS);
  }

  function render(answer) {
    state.total = typeof answer.total === 'number' ? answer.total : 0;
    var entries = Array.isArray(answer.entries) ? answer.entries : [];
    countLine.textContent = TEXT.count + fa(state.total) + TEXT.countUnit;
    if (entries.length === 0) {
      showRowMessage('empty-row', TEXT.none);
    } else {
      var fragment = document.createDocumentFragment();
      entries.forEach(function (entry, i) {
        fragment.appendChild(tableRow(entry, (state.page - 1) * PER_PAGE + i + 1));
      });
      body.replaceChildren(fragment);
    }
    ui.showPager(pagination, { page: state.page, total: state.total, perPage: PER_PAGE }, load);
  }

  function showFailure(message) {
    countLine.textContent = '';
    pagination.replaceChildren();
    showRowMessage('error-row', message);
  }

  // Only the answer of the latest request is shown.
  function load(page) {
    var mine = ++requestCount;
    state.page = page;
    ui.hideError(errorBox);
    showRowMessage('loading-row', TEXT.loading, true);
    searchBtn.disabled = true;
    ui.requestJSON('GET', query(state.filters, { page: page, per_page: PER_PAGE })).then(function (result) {
      if (mine !== requestCount) return;
      searchBtn.disabled = false;
      if (!result.ok || !result.data) {
        showFailure(result.data && result.data.error ? TEXT.loadError + ': ' + result.data.error : TEXT.loadError);
        return;
      }
      render(result.data);
    }, function () {
      if (mine !== requestCount) return;
      searchBtn.disabled = false;
      showFailure(TEXT.loadError);
    });
  }

  // On narrow screens the form folds behind its header button.
  var filterCard = document.getElementById('auditFilterCard');
  var filterToggle = document.getElementById('auditFilterToggle');
  function setExpanded(expanded) {
    filterCard.classList.toggle('expanded', expanded);
    filterToggle.setAttribute('aria-expanded', expanded ? 'true' : 'false');
  }
  filterToggle.addEventListener('click', function () {
    setExpanded(!filterCard.classList.contains('expanded'));
  });

  // The filters checked as a user would expect; null (with the reason shown, the form unfolded)
  // when they do not hold.
  function filtersOrError() {
    var filters = readFilters();
    if (filters.from && filters.to && filters.from > filters.to) {
      setExpanded(true);
      ui.showError(errorBox, TEXT.badRange);
      return null;
    }
    ui.hideError(errorBox);
    return filters;
  }

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var filters = filtersOrError();
    if (!filters) return;
    state.filters = filters;
    load(1);
  });

  document.getElementById('auditClearBtn').addEventListener('click', function () {
    form.reset();
    ['from', 'to'].forEach(function (key) {
      fields[key].value = '';
      if (pickers[key]) pickers[key].display.value = '';
    });
    ui.hideError(errorBox);
    state.filters = {};
    load(1);
  });

  // The file comes from the server as an attachment; the page stays where it is.
  document.getElementById('auditCsvBtn').addEventListener('click', function () {
    var filters = filtersOrError();
    if (!filters) return;
    var link = el('a');
    link.href = query(filters, { format: 'csv' });
    link.download = 'access-audit.csv';
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
  });

  load(1);
})();
