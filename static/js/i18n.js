// Persian texts of the calls page and the helpers every page uses to show text and digits:
// lang, t, toFarsiNum, translateCallType, applyLang (globals on purpose), and `ui`, the helpers
// every page script shares to ask the server, build elements, table rows and pagers, and show
// errors.
'use strict';

var lang = {
  title: 'جستجوی تماس',
  phone: 'شماره تلفن',
  phonePlaceholder: 'مثال: ۰۹۱۲۱۴۱۷۱۰۰',
  dateFrom: 'از تاریخ',
  dateTo: 'تا تاریخ',
  timeFrom: 'از ساعت',
  timeTo: 'تا ساعت',
  callType: 'نوع تماس',
  all: 'همه',
  server: 'سرور',
  allServers: 'همه سرورها',
  incoming: 'ورودی',
  outgoing: 'خروجی',
  missed: 'بیپاسخ',
  minDuration: 'حداقل مدت (ثانیه)',
  minDurationPlaceholder: 'مثال: ۳۰',
  maxDuration: 'حداکثر مدت (ثانیه)',
  maxDurationPlaceholder: 'مثال: ۱۲۰',
  search: 'جستجو',
  clear: 'پاکسازی',
  searching: 'در حال جستجو…',
  noResults: 'تماسی با این معیارها یافت نشد',
  searchError: 'خطا در جستجو — اتصال را بررسی کنید',
  enterSearch: 'معیارهای جستجو را وارد کنید و جستجو را بزنید',
  loadingMore: 'در حال بارگذاری رکوردهای بیشتر…',
  counting: 'در حال شمارش…',
  calls: 'تماس',
  of: 'از',
  card: 'کارت',
  channel: 'کانال',
  rowNum: '#',
  date: 'تاریخ',
  time: 'ساعت',
  duration: 'مدت',
  dialedNumber: 'شماره تماس',
  callerId: 'شناسه تماسگیرنده',
  callTypeCol: 'نوع تماس',
  cardChannel: 'نام کانال',
  filterPhone: 'شماره تلفن',
  filterDateFrom: 'از تاریخ',
  filterDateTo: 'تا تاریخ',
  filterFrom: 'از ساعت',
  filterTo: 'تا ساعت',
  filterType: 'نوع تماس',
  filterMinDur: 'حداقل مدت (ثانیه)',
  filterMaxDur: 'حداکثر مدت (ثانیه)',
  callTypeIncoming: 'ورودی',
  callTypeOutgoing: 'خروجی',
  callTypeMissed: 'بیپاسخ',
  callTypeIncomingMissed: 'ورودی بیپاسخ',
  callTypeOutgoingMissed: 'خروجی بیپاسخ',
  callTypeVoice: 'گفتگو',
  playAudio: 'پخش صدا',
  noAudio: 'بدون فایل صوتی',
  zeroLength: 'مدت تماس صفر است؛ صدایی برای پخش نیست',
  durationNegative: 'مدت نمی‌تواند منفی باشد',
  durationNotNumber: 'مدت را به ثانیه و با عدد صحیح وارد کنید',
  durationInverted: 'حداقل مدت از حداکثر مدت بیشتر است',
  downloadError: 'دریافت فایل صوتی برای ذخیره ناموفق بود',
  audioError: 'خطا در پخش صدا',
  audioLoading: 'در حال بارگذاری…',
  phonebookName: 'نام',
  played: 'پخش شده',
  play: 'پخش'
};

// The text of a key, or the key itself when the table lacks it.
function t(key) {
  return Object.prototype.hasOwnProperty.call(lang, key) ? lang[key] : key;
}

// The value as text with every Western digit replaced by the Persian digit of the same value.
// (Helper tables live inside the functions: other scripts share this global scope.)
function toFarsiNum(value) {
  var persianDigits = '۰۱۲۳۴۵۶۷۸۹';
  if (value === null || value === undefined) return '';
  return String(value).replace(/[0-9]/g, function (digit) {
    return persianDigits.charAt(Number(digit));
  });
}

// The Persian name of a call type such as "Incoming_Call"; an unknown type shows as it came,
// lower-cased.
function translateCallType(type) {
  var keys = {
    incoming: 'callTypeIncoming',
    outgoing: 'callTypeOutgoing',
    missed: 'callTypeMissed',
    incoming_missed: 'callTypeIncomingMissed',
    outgoing_missed: 'callTypeOutgoingMissed',
    voice: 'callTypeVoice'
  };
  var text = (type === null || type === undefined ? '' : String(type)).trim();
  if (text.slice(-5) === '_Call') text = text.slice(0, -5);
  text = text.toLowerCase();
  if (Object.prototype.hasOwnProperty.call(keys, text)) return t(keys[text]);
  return t(text);
}

// Sets the document to right-to-left Persian and writes the calls page's texts where its
// elements exist (form `searchForm` with labels found by their `for`, buttons `searchBtn` and
// `clearBtn`, choice `type`, table `resultsTable`). On other pages it changes nothing visible.
function applyLang() {
  // Field labels, by the id their label names in `for`.
  var labels = {
    phone: 'filterPhone',
    date_from: 'filterDateFrom',
    date_to: 'filterDateTo',
    from: 'filterFrom',
    to: 'filterTo',
    type: 'filterType',
    server: 'server',
    min_duration: 'filterMinDur',
    max_duration: 'filterMaxDur'
  };
  var placeholders = {
    phone: 'phonePlaceholder',
    min_duration: 'minDurationPlaceholder',
    max_duration: 'maxDurationPlaceholder'
  };
  var typeOptions = [
    'all', 'callTypeIncoming', 'callTypeOutgoing', 'callTypeMissed',
    'callTypeIncomingMissed', 'callTypeOutgoingMissed', 'callTypeVoice'
  ];
  var headingKeys = [
    'rowNum', 'date', 'time', 'duration', 'dialedNumber', 'callerId',
    'callTypeCol', 'cardChannel', 'phonebookName', 'played', 'play'
  ];

  // Replaces a heading's own text and keeps its child elements (the sort icon).
  function setHeadingText(th, text) {
    Array.prototype.slice.call(th.childNodes).forEach(function (node) {
      if (node.nodeType === Node.TEXT_NODE) th.removeChild(node);
    });
    th.insertBefore(document.createTextNode(text + (th.children.length ? ' ' : '')), th.firstChild);
  }

  var root = document.documentElement;
  root.setAttribute('dir', 'rtl');
  root.setAttribute('lang', 'fa');

  var form = document.getElementById('searchForm');
  if (!form) return;

  Object.keys(labels).forEach(function (id) {
    var label = form.querySelector('label[for="' + id + '"]');
    if (label) label.textContent = t(labels[id]);
  });
  Object.keys(placeholders).forEach(function (id) {
    var input = document.getElementById(id);
    if (input) input.setAttribute('placeholder', t(placeholders[id]));
  });

  var searchBtn = document.getElementById('searchBtn') || form.querySelector('button[type="submit"]');
  if (searchBtn) searchBtn.textContent = t('search');
  var clearBtn = document.getElementById('clearBtn');
  if (clearBtn) clearBtn.textContent = t('clear');

  var typeSelect = document.getElementById('type');
  if (typeSelect) {
    typeOptions.forEach(function (key, index) {
      if (typeSelect.options[index]) typeSelect.options[index].textContent = t(key);
    });
  }

  var table = document.getElementById('resultsTable');
  if (!table) return;
  var headings = table.querySelectorAll('thead th');
  headingKeys.forEach(function (key, index) {
    if (headings[index]) setHeadingText(headings[index], t(key));
  });

  // Before any search the body holds one message row.
  var rows = table.tBodies.length ? table.tBodies[0].rows : [];
  if (rows.length === 1 && rows[0].classList.contains('empty-row') && rows[0].cells.length) {
    rows[0].cells[0].textContent = t('enterSearch');
  }
}

// The helpers every page script shares (the login page and each page of the shell), so that
// requests, elements, error boxes, typed digits and lost sessions work one way everywhere.
var ui = (function () {
  var LOGIN_PATH = '/login';

  // The text with Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits turned into
  // ASCII digits; a Persian keyboard types the former, an Arabic one the latter. Every other
  // character stays, and the length does not change.
  function asciiDigits(value) {
    if (value === null || value === undefined) return '';
    return String(value).replace(/[\u06F0-\u06F9\u0660-\u0669]/g, function (digit) {
      var code = digit.charCodeAt(0);
      return String(code >= 0x06F0 ? code - 0x06F0 : code - 0x0660);
    });
  }

  // Fields whose value is a number or a telephone number: the keyboard hint says so, or the
  // field asks for it with data-digits.
  function takesDigits(field) {
    if (!field || field.tagName !== 'INPUT') return false;
    var mode = (field.getAttribute('inputmode') || '').toLowerCase();
    return mode === 'numeric' || mode === 'decimal' || mode === 'tel' || field.type === 'tel' ||
      field.hasAttribute('data-digits');
  }

  // Folds the digits of such a field as they are typed or pasted, keeping the caret where it was.
  function foldTypedDigits(event) {
    var field = event.target;
    if (!takesDigits(field)) return;
    var folded = asciiDigits(field.value);
    if (folded === field.value) return;
    var start = field.selectionStart;
    var end = field.selectionEnd;
    field.value = folded;
    if (start !== null && end !== null) field.setSelectionRange(start, end);
  }
  document.addEventListener('input', foldTypedDigits, true);

  // A page behind the login whose session is gone (logged out in another tab, cookie expired):
  // the login page, told why, and back here after signing in.
  function toLoginPage() {
    var here = window.location.pathname + window.location.search + window.location.hash;
    window.location.assign(LOGIN_PATH + '?reason=expired&next=' + encodeURIComponent(here));
  }

  function sessionLost(status, url) {
    return status === 401 && window.location.pathname !== LOGIN_PATH && String(url).indexOf('/api/login') !== 0;
  }

  // The one request helper of the pages. Resolves to {ok, status, data}: data is the answer's
  // JSON object, or null when the answer is not a JSON object; rejects only when no answer came.
  // A 401 on a page behind the login leaves for the login page and never settles, so the page
  // shows no error of its own on the way out.
  function requestJSON(method, url, body) {
    var options = { method: method, credentials: 'same-origin', headers: { Accept: 'application/json' } };
    if (body !== undefined) {
      options.headers['Content-Type'] = 'application/json';
      options.body = JSON.stringify(body);
    }
    return fetch(url, options).then(function (res) {
      if (sessionLost(res.status, url)) {
        toLoginPage();
        return new Promise(function () {});
      }
      return res.text().then(function (text) {
        var data = null;
        try {
          data = text ? JSON.parse(text) : null;
        } catch (e) {
          data = null;
        }
        if (data === null || typeof data !== 'object' || Array.isArray(data)) data = null;
        return { ok: res.ok, status: res.status, data: data };
      });
    });
  }

  // An element with an optional class and text; values always enter as text, never as markup.
  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  // Shows a message in an error box (an element with the `hidden` attribute while empty).
  function showError(box, message) {
    box.textContent = message;
    box.hidden = false;
  }

  function hideError(box) {
    box.textContent = '';
    box.hidden = true;
  }

  // Appends the cells to the row, each captioned with its column's heading in data-label: on
  // phones the style sheet turns the rows into cards that show the caption beside the value.
  function fillRow(row, cells, labels) {
    cells.forEach(function (cell, i) {
      cell.setAttribute('data-label', labels[i]);
      row.appendChild(cell);
    });
    return row;
  }

  // A row of one cell across the table's columns for a message in place of the rows (nothing
  // found, loading, an error), with a spinner before the text while something is on its way.
  function messageRow(className, text, columnCount, withSpinner) {
    var row = el('tr', className);
    var cell = el('td');
    cell.colSpan = columnCount;
    if (withSpinner) {
      var spinner = el('span', 'spinner');
      spinner.setAttribute('aria-hidden', 'true');
      cell.appendChild(spinner);
    }
    cell.appendChild(document.createTextNode(text));
    row.appendChild(cell);
    return row;
  }

  // Fills the pager under a list (a pagination-controls box): the previous page's button from the
  // second page on, "صفحه n از m" in Persian digits, and the next page's button while there is
  // one (`place.hasNext`, by default while n < m); empty when the list fits on one page. `place`:
  // {page, total, perPage, hasNext}; a button calls goTo(its page).
  function showPager(box, place, goTo) {
    var text = { previous: 'قبلی', next: 'بعدی', page: 'صفحه ', of: ' از ' };
    var pages = Math.ceil(place.total / place.perPage);
    var hasNext = place.hasNext === undefined ? place.page < pages : place.hasNext;
    function pageButton(caption, page) {
      var button = el('button', 'pagination-btn', caption);
      button.type = 'button';
      button.addEventListener('click', function () { goTo(page); });
      return button;
    }
    box.replaceChildren();
    if (pages <= 1) return;
    if (place.page > 1) box.appendChild(pageButton(text.previous, place.page - 1));
    box.appendChild(el('span', 'page-info', text.page + toFarsiNum(place.page) + text.of + toFarsiNum(pages)));
    if (hasNext) box.appendChild(pageButton(text.next, place.page + 1));
  }

  return {
    requestJSON: requestJSON, el: el, showError: showError, hideError: hideError, asciiDigits: asciiDigits,
    toLoginPage: toLoginPage, fillRow: fillRow, messageRow: messageRow, showPager: showPager
  };
})();
