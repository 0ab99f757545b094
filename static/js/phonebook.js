// The phone-book page: contacts page by page with a search text and a kind filter, and a
// contact's details in a dialog with a QR code that carries the contact as a vCard, so that a
// phone's camera can save it into the phone's address book.
'use strict';

// The vCard 3.0 text of a contact as the API gives it (full_name, name, phones, mobile, email,
// address, note), lines joined by CR LF. The page's one global on purpose: it is the contract
// between the list and the QR code, and tests call it with a table of contacts.
function phoneBookVCard(contact) {
  function text(value) {
    return value === null || value === undefined ? '' : String(value);
  }
  // Text values: backslash doubled; ";", "," and a line break escaped. A Windows line break
  // (CR LF) or a lone CR is one line break, so no bare CR reaches the card.
  function escapeText(value) {
    return text(value)
      .replace(/\\/g, '\\\\')
      .replace(/;/g, '\\;')
      .replace(/,/g, '\\,')
      .replace(/\r\n|\r|\n/g, '\\n');
  }
  // A mobile is "09" and digits only; any other number is a home number.
  function telType(number) {
    return /^09[0-9]+$/.test(number) ? 'CELL' : 'HOME';
  }
  // The contact's numbers as stored: its phones, or its mobile alone when it has none.
  function numbers() {
    var phones = Array.isArray(contact.phones) ? contact.phones.map(text) : [];
    if (phones.length > 0) return phones;
    return text(contact.mobile) ? [text(contact.mobile)] : [];
  }

  var lines = ['BEGIN:VCARD', 'VERSION:3.0'];
  var name = (text(contact.full_name) || text(contact.name)).trim();
  if (name) lines.push('FN:' + escapeText(name));
  numbers().forEach(function (number) {
    lines.push('TEL;TYPE=' + telType(number) + ':' + number);
  });
  if (text(contact.email)) lines.push('EMAIL:' + escapeText(contact.email));
  // The whole address goes into the street field.
  if (text(contact.address)) lines.push('ADR:;;' + escapeText(contact.address) + ';;;');
  if (text(contact.note)) lines.push('NOTE:' + escapeText(contact.note));
  lines.push('END:VCARD');
  return lines.join('\r\n');
}

(function () {
  var PER_PAGE = 50;
  var QR_SIZE = 300;
  // Quiet zone around the code, in modules, as QR readers expect.
  var QR_QUIET_MODULES = 4;
  var NUMBER_SEPARATOR = '، ';
  var EMPTY_VALUE = '—';

  var TEXT = {
    loading: 'در حال بارگذاری…',
    loadError: 'خطا در بارگذاری دفتر تلفن',
    unavailable: 'جدول دفتر تلفن در این دیتابیس یافت نشد',
    noContacts: 'مخاطبی یافت نشد',
    countBefore: 'کل: ',
    countAfter: ' مخاطب',
    company: 'شرکت',
    person: 'مخاطب',
    scanToSave: 'اسکن کنید تا در تلفن ذخیره شود',
    needNameOrNumber: 'برای ذخیره در تلفن، نام یا شماره تماس نیاز است',
    noQrCode: 'نمایش بارکد ممکن نبود',
    qrAlt: 'بارکد QR مخاطب'
  };

  var COLUMN_LABELS = ['#', 'نام', 'نوع', 'تلفنها'];

  var form = document.getElementById('pbSearchForm');
  var searchInput = document.getElementById('pb_search');
  var typeSelect = document.getElementById('pb_type');
  var clearButton = document.getElementById('pbClearBtn');
  var countLine = document.getElementById('pb_count');
  var body = document.getElementById('pbBody');
  var pagination = document.getElementById('pb_pagination');
  var resultsPanel = pagination.closest('.results-panel');
  var overlay = document.getElementById('pbModalOverlay');
  var closeButton = document.getElementById('pbModalClose');
  var detail = document.getElementById('pb_detail');

  var state = { page: 1, total: 0, hasMore: false, contacts: [] };
  // Only the answer to the newest request is drawn: an older one arriving late is dropped.
  var requestSerial = 0;
  var openedFrom = null;

  // ---- list ----

  function messageRow(className, message, reason) {
    var row = ui.el('tr', className);
    var td = ui.el('td', '', message);
    td.colSpan = COLUMN_LABELS.length;
    if (reason) td.appendChild(ui.el('div', 'muted pb-reason', reason));
    row.appendChild(td);
    return row;
  }

  function showMessage(className, message, reason) {
    body.replaceChildren(messageRow(className, message, reason));
  }

  function displayName(contact) {
    return contact.full_name || contact.name || '';
  }

  function numbersText(contact) {
    var phones = Array.isArray(contact.phones) ? contact.phones : [];
    if (phones.length > 0) return phones.map(toFarsiNum).join(NUMBER_SEPARATOR);
    return toFarsiNum(contact.mobile || '');
  }

  function kindBadge(contact) {
    return contact.is_company
      ? ui.el('span', 'badge badge-other', TEXT.company)
      : ui.el('span', 'badge badge-incoming', TEXT.person);
  }

  function cell(label, className, content) {
    var td = ui.el('td', className);
    td.setAttribute('data-label', label);
    if (typeof content === 'string') td.textContent = content;
    else td.appendChild(content);
    return td;
  }

  function contactRow(contact, index) {
    var row = ui.el('tr', 'pb-row');
    row.tabIndex = 0;
    row.appendChild(cell(COLUMN_LABELS[0], 'row-num', toFarsiNum((state.page - 1) * PER_PAGE + index + 1)));
    row.appendChild(cell(COLUMN_LABELS[1], 'pb-name', displayName(contact) || '-'));
    row.appendChild(cell(COLUMN_LABELS[2], 'pb-kind', kindBadge(contact)));
    var phones = Array.isArray(contact.phones) ? contact.phones : [];
    row.appendChild(cell(COLUMN_LABELS[3], 'pb-phones',
      phones.length > 0 ? phones.map(toFarsiNum).join(NUMBER_SEPARATOR) : '-'));
    row.addEventListener('click', function () { openContact(contact, row); });
    row.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        openContact(contact, row);
      }
    });
    return row;
  }

  function drawRows() {
    if (state.contacts.length === 0) {
      showMessage('empty-row', TEXT.noContacts);
      return;
    }
    body.replaceChildren.apply(body, state.contacts.map(contactRow));
  }

  function drawPaging() {
    ui.showPager(pagination, { page: state.page, total: state.total, perPage: PER_PAGE, hasNext: state.hasMore },
      function (page) {
        // The search text and kind as they stand in the form now, searched or not.
        load(page, true);
      });
  }

  function clearSummary() {
    countLine.textContent = '';
    pagination.replaceChildren();
  }

  function listUrl(page) {
    var params = new URLSearchParams();
    params.set('page', String(page));
    params.set('per_page', String(PER_PAGE));
    var query = searchInput.value.trim();
    if (query) params.set('q', query);
    if (typeSelect.value) params.set('type', typeSelect.value);
    return '/api/phonebook?' + params.toString();
  }

  // Loads a page of the form's search; `toTop` brings the new page's first rows into view.
  function load(page, toTop) {
    var serial = ++requestSerial;
    var url = listUrl(page);
    showMessage('loading-row', TEXT.loading);
    body.firstChild.firstChild.prepend(ui.el('span', 'spinner'));
    ui.requestJSON('GET', url).then(function (answer) {
      if (serial !== requestSerial) return;
      if (!answer.ok || !answer.data) {
        var reason = answer.data && answer.data.error ? answer.data.error : String(answer.status);
        failed(reason);
        return;
      }
      var data = answer.data;
      if (data.available === false) {
        showMessage('empty-row', TEXT.unavailable);
        clearSummary();
        return;
      }
      state.page = page;
      state.total = Number(data.total) || 0;
      state.hasMore = data.has_more === true;
      state.contacts = Array.isArray(data.contacts) ? data.contacts : [];
      countLine.textContent = TEXT.countBefore + toFarsiNum(state.total) + TEXT.countAfter;
      drawRows();
      drawPaging();
      if (toTop) resultsPanel.scrollIntoView({ block: 'start' });
    }, function (error) {
      if (serial !== requestSerial) return;
      failed(error && error.message ? error.message : '');
    });
  }

  function failed(reason) {
    showMessage('empty-row pb-error-row', TEXT.loadError, reason);
    clearSummary();
  }

  // ---- contact dialog ----

  function field(label, value) {
    var item = ui.el('div', 'pb-field');
    item.appendChild(ui.el('div', 'pb-field-label', label));
    var shown = value === null || value === undefined ? '' : String(value);
    if (typeof value === 'object' && value !== null) {
      var holder = ui.el('div', 'pb-field-value');
      holder.appendChild(value);
      item.appendChild(holder);
    } else if (shown) {
      item.appendChild(ui.el('div', 'pb-field-value', shown));
    } else {
      item.appendChild(ui.el('div', 'pb-field-value muted', EMPTY_VALUE));
    }
    return item;
  }

  function ltrField(label, value) {
    var item = field(label, value);
    if (value) item.lastChild.setAttribute('dir', 'ltr');
    return item;
  }

  function detailFields(contact) {
    var list = ui.el('div', 'pb-fields');
    [
      field('نام', displayName(contact)),
      field('نوع', kindBadge(contact)),
      field('تلفنها', numbersText(contact)),
      field('موبایل', toFarsiNum(contact.mobile || '')),
      field('فکس', toFarsiNum(contact.fax || '')),
      ltrField('ایمیل', contact.email || ''),
      ltrField('وب', contact.web || ''),
      field('کد پستی', toFarsiNum(contact.postal_code || '')),
      field('آدرس', toFarsiNum(contact.address || '')),
      field('یادداشت', contact.note || '')
    ].forEach(function (item) { list.appendChild(item); });
    return list;
  }

  function qrFailed(holder) {
    holder.replaceWith(ui.el('div', 'pb-qr-failed', TEXT.noQrCode));
  }

  // Draws the QR code of `text` into `holder`: UTF-8 bytes (the generator script's UTF-8 mode),
  // error correction level M, QR_SIZE square. A text too long for any QR code, a missing
  // generator or an image that does not load leaves the fallback text instead.
  function drawQrCode(holder, text) {
    var image;
    try {
      if (typeof qrcode !== 'function') throw new Error('no QR-code generator');
      var code = qrcode(0, 'M');
      code.addData(text, 'Byte');
      code.make();
      var modules = code.getModuleCount();
      var moduleSize = Math.max(1, Math.floor(QR_SIZE / (modules + 2 * QR_QUIET_MODULES)));
      var margin = Math.max(0, Math.floor((QR_SIZE - modules * moduleSize) / 2));
      var source = code.createDataURL(moduleSize, margin);
      if (!source) throw new Error('no QR image');
      image = ui.el('img', 'pb-qr-image');
      image.alt = TEXT.qrAlt;
      image.width = QR_SIZE;
      image.height = QR_SIZE;
      image.addEventListener('error', function () { qrFailed(holder); });
      image.src = source;
    } catch (error) {
      qrFailed(holder);
      return;
    }
    holder.replaceChildren(image);
  }

  function openContact(contact, fromRow) {
    var name = displayName(contact).trim();
    var numbers = numbersText(contact);
    var canSave = numbers !== '' || name !== '';

    var layout = ui.el('div', 'pb-detail-grid');
    var qrColumn = ui.el('div', 'pb-qr-column');
    var holder = ui.el('div', 'pb-qr');
    if (canSave) qrColumn.appendChild(holder);
    qrColumn.appendChild(ui.el('div', 'pb-qr-caption muted', canSave ? TEXT.scanToSave : TEXT.needNameOrNumber));
    layout.appendChild(qrColumn);
    layout.appendChild(detailFields(contact));
    detail.replaceChildren(layout);

    openedFrom = fromRow || null;
    overlay.hidden = false;
    overlay.classList.add('active');
    closeButton.focus();
    if (canSave) drawQrCode(holder, phoneBookVCard(contact));
  }

  function closeContact() {
    if (overlay.hidden) return;
    overlay.classList.remove('active');
    overlay.hidden = true;
    detail.replaceChildren();
    if (openedFrom && document.body.contains(openedFrom)) openedFrom.focus();
    openedFrom = null;
  }

  // ---- start ----

  document.documentElement.setAttribute('dir', 'rtl');
  document.documentElement.setAttribute('lang', 'fa');

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    load(1);
  });
  clearButton.addEventListener('click', function () {
    searchInput.value = '';
    typeSelect.value = '';
    load(1);
  });
  closeButton.addEventListener('click', closeContact);
  overlay.addEventListener('click', function (event) {
    if (event.target === overlay) closeContact();
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') closeContact();
  });

  load(1);
})();
