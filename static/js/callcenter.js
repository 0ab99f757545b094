// The call-center page: pages through the exchange's messages (all tables, newest first), searches
// them with the filter form, sorts by date, time, direction or duration, and shows one message's
// details in the call panel. Every value from the server enters the page as text.
'use strict';

(function () {
  var PER_PAGE = 50;
  var START_DELAY_MS = 50;
  var COLUMN_COUNT = 9;
  var DASH = '-';

  var TEXT = {
    count: 'کل: ',
    countUnit: ' پیام',
    noMessages: 'هیچ پیامی یافت نشد',
    loading: 'در حال بارگذاری…',
    searching: 'در حال جستجو…',
    listError: 'خطا در بارگذاری پیامها',
    searchError: 'خطا در جستجو',
    incoming: 'ورودی',
    outgoing: 'خروجی',
    seconds: ' ثانیه',
    minutes: ' دقیقه ',
    noDetails: 'Select a message to map to recorder calls',
    mapping: 'در حال جستجو...',
    noCalls: 'هیچ تماس یافت نشد',
    mapError: 'خطا در نگاشت تماس',
    timeShift: 'Time Shift:',
    matched: 'تطبیق ضبط‌کننده',
    candidate: 'نامزد',
    later: ' بعد',
    earlier: ' قبل',
    play: 'پخش',
    pause: 'توقف',
    notAvailable: 'فایل ضبط در دسترس نیست',
    playError: 'پخش این تماس ممکن نشد',
    allTables: 'All Tables',
    search: 'جستجو'
  };

  // Column captions of the card layout on narrow screens, in column order.
  var COLUMN_LABELS = ['#', 'تاریخ', 'ساعت', 'جهت', 'مدت', 'شناسه تماسگیرنده', 'شماره تماس', 'داخلی', 'شرکت'];
  var MATCHED_LABELS = ['تاریخ', 'ساعت', 'مدت', 'شناسه تماسگیرنده', 'شمارههای تماس', 'کانال', 'نوع تماس', 'دفترچه تلفن',
    'تطبیق', 'پخش'];

  var el = ui.el;
  var form = document.getElementById('ccSearchForm');
  var body = document.getElementById('ccMessagesBody');
  var countLine = document.getElementById('ccMessageCount');
  var pagination = document.getElementById('ccPagination');
  var searchBtn = document.getElementById('ccSearchBtn');
  var panel = document.getElementById('ccMapperPanel');
  var details = document.getElementById('ccMessageDetails');
  var shiftInfo = document.getElementById('ccTimeShiftInfo');
  var matchedBody = document.getElementById('ccMatchedCallsBody');
  var audio = document.getElementById('ccAudio');
  var playError = document.getElementById('ccPlayError');

  // Page state.
  var state = {
    page: 1,
    total: 0,
    hasMore: false,
    // The filters of the running search, kept for its later pages and sorts; null: the listing.
    filters: null,
    sortBy: 'date',
    sortDir: 'desc',
    messages: [],
    selected: null
  };
  // Bumped by every request, so an answer that arrives after a newer request is dropped.
  var generation = 0;
  var mapGeneration = 0;
  var pickers = {};

  function fa(value) {
    return toFarsiNum(value);
  }

  function orDash(value) {
    return value === undefined || value === null || value === '' ? DASH : String(value);
  }

  // ---- values as shown ----

  // "20240320" as the Jalali "۱۴۰۳/۰۱/۰۱"; a value that does not convert is shown as it came.
  function jalaliDate(startDate) {
    var text = String(startDate || '');
    var match = /^(\d{4})(\d{2})(\d{2})$/.exec(text);
    if (!match || typeof jalaali === 'undefined') return text;
    var gy = Number(match[1]), gm = Number(match[2]), gd = Number(match[3]);
    if (gm < 1 || gm > 12 || gd < 1 || gd > 31) return text;
    try {
      var j = jalaali.toJalaali(gy, gm, gd);
      return j.jy + '/' + (j.jm < 10 ? '0' : '') + j.jm + '/' + (j.jd < 10 ? '0' : '') + j.jd;
    } catch (e) {
      return text;
    }
  }

  // "083005" as "08:30:05".
  function clockTime(startTime) {
    var text = String(startTime || '');
    if (text.length < 6) return text;
    return text.slice(0, 2) + ':' + text.slice(2, 4) + ':' + text.slice(4, 6);
  }

  // 125 as "2 دقیقه 5 ثانیه"; a missing or zero duration as "0 ثانیه".
  function durationWords(duration) {
    var seconds = Number(duration) || 0;
    if (seconds <= 0) return '0' + TEXT.seconds;
    var minutes = Math.floor(seconds / 60);
    var rest = seconds % 60;
    if (minutes === 0) return rest + TEXT.seconds;
    return minutes + TEXT.minutes + rest + TEXT.seconds;
  }

  function directionBadge(direction) {
    var incoming = direction === 0;
    return el('span', incoming ? 'badge badge-incoming' : 'badge badge-outgoing',
      incoming ? TEXT.incoming : TEXT.outgoing);
  }

  // A telephone number reads left to right also inside right-to-left text.
  function numberText(value) {
    var span = el('span', '', value ? fa(value) : DASH);
    if (value) span.dir = 'ltr';
    return span;
  }

  // ---- the message table ----

  function showRowMessage(className, text, withSpinner) {
    body.replaceChildren(ui.messageRow(className, text, COLUMN_COUNT, withSpinner));
  }

  function tableRow(message, number, index) {
    var row = el('tr', 'cc-row');
    row.tabIndex = 0;
    row.dataset.index = String(index);
    var cells = [
      el('td', 'row-num', fa(number)),
      el('td', 'cc-date', fa(jalaliDate(message.start_date))),
      el('td', 'cc-time', fa(clockTime(message.start_time))),
      el('td', 'cc-direction'),
      el('td', 'cc-duration', fa(durationWords(message.duration))),
      el('td', 'cc-number'),
      el('td', 'cc-number'),
      el('td', 'cc-ext', message.ext ? fa(message.ext) : DASH),
      el('td', 'cc-co', message.co ? fa(message.co) : DASH)
    ];
    cells[3].appendChild(directionBadge(message.direction));
    cells[5].appendChild(numberText(message.caller_id));
    cells[6].appendChild(numberText(message.call_number));
    return ui.fillRow(row, cells, COLUMN_LABELS);
  }

  // The renderer of the listing and the search.
  function render(answer) {
    state.total = typeof answer.total === 'number' ? answer.total : 0;
    state.hasMore = answer.has_more === true;
    state.messages = Array.isArray(answer.messages) ? answer.messages : [];
    countLine.textContent = TEXT.count + fa(state.total) + TEXT.countUnit;
    if (state.messages.length === 0) {
      showRowMessage('empty-row', TEXT.noMessages);
    } else {
      var fragment = document.createDocumentFragment();
      state.messages.forEach(function (message, i) {
        fragment.appendChild(tableRow(message, (state.page - 1) * PER_PAGE + i + 1, i));
      });
      body.replaceChildren(fragment);
    }
    // The next page's button follows the server's word, which knows of rows beyond the total.
    ui.showPager(pagination, { page: state.page, total: state.total, perPage: PER_PAGE, hasNext: state.hasMore },
      load);
  }

  // An answer that is not a page (an error answer, or none): the error row, with the server's
  // text when it gave one.
  function renderFailure(failureText, serverText) {
    countLine.textContent = '';
    pagination.replaceChildren();
    state.messages = [];
    showRowMessage('empty-row cc-error-row', serverText ? failureText + ' — ' + serverText : failureText);
  }

  // ---- loading ----

  function setSearching(busy) {
    searchBtn.disabled = busy;
    if (busy) {
      searchBtn.replaceChildren(el('span', 'spinner'), document.createTextNode(' ' + TEXT.searching));
    } else {
      searchBtn.textContent = TEXT.search;
    }
  }

  function request(page) {
    if (state.filters) {
      var sent = Object.assign({}, state.filters, {
        page: page, per_page: PER_PAGE, sort_by: state.sortBy, sort_order: state.sortDir
      });
      return ui.requestJSON('POST', '/api/callcenter/messages/search', sent);
    }
    var query = 'page=' + page + '&per_page=' + PER_PAGE + '&sort_by=' + encodeURIComponent(state.sortBy) +
      '&direction=' + encodeURIComponent(state.sortDir);
    return ui.requestJSON('GET', '/api/callcenter/messages?' + query);
  }

  // Loads one page of the listing, or of the running search.
  function load(page) {
    generation += 1;
    var mine = generation;
    var failureText = state.filters ? TEXT.searchError : TEXT.listError;
    showRowMessage('loading-row', state.filters ? TEXT.searching : TEXT.loading, true);
    pagination.replaceChildren();
    if (state.filters) setSearching(true);
    return request(page).then(function (res) {
      if (mine !== generation) return;
      setSearching(false);
      if (!res.ok || !res.data) {
        renderFailure(failureText, res.data && typeof res.data.error === 'string' ? res.data.error : '');
        return;
      }
      state.page = page;
      render(res.data);
    }, function () {
      if (mine !== generation) return;
      setSearching(false);
      renderFailure(failureText, '');
    });
  }

  // ---- the form ----

  function field(id) {
    var input = document.getElementById(id);
    return input ? String(input.value || '') : '';
  }

  function readFilters() {
    return {
      table: field('cc_table'),
      phone: field('cc_phone').trim(),
      date_from: field('cc_date_from'),
      date_to: field('cc_date_to'),
      from: field('cc_from'),
      to: field('cc_to'),
      direction: field('cc_direction'),
      min_duration: field('cc_min_duration').trim(),
      max_duration: field('cc_max_duration').trim(),
      ext: field('cc_ext').trim(),
      is_not_answer: document.getElementById('cc_not_answer').checked ? 1 : null
    };
  }

  function closeDrawer() {
    var sidebar = document.getElementById('sidebar');
    var overlay = document.getElementById('sidebarOverlay');
    if (sidebar) sidebar.classList.remove('open');
    if (overlay) overlay.classList.remove('active');
  }

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    closeDrawer();
    state.filters = readFilters();
    pushAddress();
    load(1);
  });

  document.getElementById('ccClearBtn').addEventListener('click', function () {
    form.reset();
    ['cc_date_from', 'cc_date_to', 'cc_from', 'cc_to'].forEach(function (id) {
      document.getElementById(id).value = '';
      if (pickers[id]) pickers[id].display.value = '';
    });
    document.getElementById('cc_not_answer').checked = false;
    state.filters = null;
    setSearching(false);
    pushAddress();
    load(1);
  });

  // On narrow screens the form folds behind its header button.
  var filterCard = document.getElementById('ccFilterCard');
  var filterToggle = document.getElementById('ccFilterToggle');
  filterToggle.addEventListener('click', function () {
    var expanded = filterCard.classList.toggle('expanded');
    filterToggle.setAttribute('aria-expanded', expanded ? 'true' : 'false');
  });

  // ---- sorting ----

  function updateSortMarks() {
    document.querySelectorAll('#ccMessagesTable th.sortable').forEach(function (th) {
      var active = th.getAttribute('data-col') === state.sortBy;
      th.classList.toggle('active', active);
      th.setAttribute('aria-sort', active ? (state.sortDir === 'asc' ? 'ascending' : 'descending') : 'none');
      th.querySelector('.sort-icon').textContent = active ? (state.sortDir === 'asc' ? '▲' : '▼') : '⇅';
    });
  }

  document.querySelectorAll('#ccMessagesTable th.sortable').forEach(function (th) {
    th.tabIndex = 0;
    function sortByThis() {
      var key = th.getAttribute('data-col');
      if (key === state.sortBy) {
        state.sortDir = state.sortDir === 'asc' ? 'desc' : 'asc';
      } else {
        state.sortBy = key;
        state.sortDir = 'desc';
      }
      updateSortMarks();
      pushAddress();
      load(1);
    }
    th.addEventListener('click', sortByThis);
    th.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        sortByThis();
      }
    });
  });

  // ---- the address ----
  // The search's filters and its sort live in the address (search-address.js), so a search can be
  // shared as a link, comes back on a reload, and Back returns to the one before.

  var FILTER_KEYS = ['table', 'phone', 'date_from', 'date_to', 'from', 'to', 'direction', 'min_duration',
    'max_duration', 'ext', 'is_not_answer'];
  var ADDRESS_KEYS = FILTER_KEYS.concat(['sort_by', 'sort_order']);
  var TABLE_RE = /^[A-Za-z0-9_]+$/;

  // The sort is written only when it is not the default or a search is shown.
  function pushAddress() {
    var values = Object.assign({}, state.filters || {});
    if (state.filters || state.sortBy !== 'date' || state.sortDir !== 'desc') {
      values.sort_by = state.sortBy;
      values.sort_order = state.sortDir;
    }
    searchAddress.push(values, ADDRESS_KEYS);
  }

  // The form, filters and sort as the address gives them; values that could not come from the
  // form are left out.
  function restoreFromAddress() {
    var values = searchAddress.read(ADDRESS_KEYS);
    form.reset();
    ['cc_phone', 'cc_min_duration', 'cc_max_duration', 'cc_ext'].forEach(function (id) {
      searchAddress.restoreField(document.getElementById(id), values[id.slice(3)], 'text');
    });
    ['cc_date_from', 'cc_date_to', 'cc_from', 'cc_to'].forEach(function (id) {
      var input = document.getElementById(id);
      input.value = '';
      if (pickers[id]) pickers[id].display.value = '';
      searchAddress.restoreField(input, values[id.slice(3)], id.indexOf('date') > 0 ? 'date' : 'time', pickers[id]);
    });
    searchAddress.restoreChoice(document.getElementById('cc_direction'), values.direction);
    // The table list comes later: a table name stands as a choice till then.
    searchAddress.restoreChoice(document.getElementById('cc_table'), values.table,
      TABLE_RE.test(values.table || '') ? values.table : '');
    document.getElementById('cc_not_answer').checked = values.is_not_answer === '1';
    var hasFilters = FILTER_KEYS.some(function (key) { return Object.prototype.hasOwnProperty.call(values, key); });
    state.filters = hasFilters ? readFilters() : null;
    var sort = searchAddress.restoreSort(values, document.getElementById('ccMessagesTable'));
    state.sortBy = sort.by;
    state.sortDir = sort.order;
    updateSortMarks();
  }

  searchAddress.onReturn(function () {
    restoreFromAddress();
    load(1);
  });

  // ---- the call panel ----

  function detailPairs(message) {
    return [
      ['تاریخ', fa(jalaliDate(message.start_date))],
      ['ساعت', fa(clockTime(message.start_time))],
      ['مدت', durationWords(message.duration)],
      ['جهت', message.direction === 0 ? TEXT.incoming : TEXT.outgoing],
      ['شماره تماس', message.call_number ? fa(message.call_number) : ''],
      ['شماره گوینده', message.caller_id ? fa(message.caller_id) : ''],
      ['داخلی', message.ext ? fa(message.ext) : ''],
      ['شرکت', message.co ? fa(message.co) : ''],
      ['نام', message.phonebook_name || ''],
      ['کامنت', message.comment || '']
    ];
  }

  function fillDetails(message) {
    var grid = el('dl', 'cc-details-grid');
    detailPairs(message).forEach(function (pair) {
      var item = el('div', 'cc-detail');
      item.appendChild(el('dt', '', pair[0]));
      var value = el('dd', '', orDash(pair[1]));
      if (pair[0] === 'شماره تماس' || pair[0] === 'شماره گوینده') value.dir = 'ltr';
      item.appendChild(value);
      grid.appendChild(item);
    });
    details.replaceChildren(grid);
  }

  function matchedMessage(text) {
    matchedBody.replaceChildren(ui.messageRow('empty-row', text, MATCHED_LABELS.length));
  }

  function matchedRow(call) {
    var row = el('tr');
    var time = String(call.start_save_time || '');
    var values = [
      fa(jalaliDate(call.start_save_date_gregorian)),
      fa(time.length >= 6 && time.indexOf(':') < 0 ? clockTime(time) : time),
      fa(durationWords(call.duration)),
      call.caller_id ? fa(call.caller_id) : '',
      call.call_numbers ? fa(call.call_numbers) : '',
      call.channel_name || '',
      translateCallType(call.call_type),
      call.phonebook_name || ''
    ];
    var cells = values.map(function (value) { return el('td', '', orDash(value)); });
    var label = el('td', 'cc-match-cell');
    label.appendChild(el('span', call.candidate ? 'badge cc-candidate' : 'badge badge-on cc-matched',
      call.candidate ? TEXT.candidate : TEXT.matched));
    if (call.candidate && typeof call.shift_seconds === 'number') {
      label.appendChild(el('span', 'cc-shift', shiftWords(call.shift_seconds)));
    }
    var playCell = el('td', 'cc-play-cell');
    var button = el('button', 'btn-sm cc-play', '▶');
    button.type = 'button';
    button.title = TEXT.play;
    button.setAttribute('aria-label', TEXT.play);
    button.dataset.callId = call.call_id || '';
    button.dataset.table = call.table || '';
    button.disabled = !call.call_id || !call.table;
    playCell.appendChild(button);
    return ui.fillRow(row, cells.concat([label, playCell]), MATCHED_LABELS);
  }

  // 10 as "۱۰ ثانیه بعد", -10 as "۱۰ ثانیه قبل": when the recorder's call started against the message.
  function shiftWords(seconds) {
    var words = fa(Math.abs(seconds)) + TEXT.seconds;
    return seconds === 0 ? words : words + (seconds > 0 ? TEXT.later : TEXT.earlier);
  }

  // ---- playing a found call ----

  var playing = { callId: '', table: '', button: null, marked: false };

  function streamUrl(callId, table) {
    return '/api/audio/stream?call_id=' + encodeURIComponent(callId) + '&table=' + encodeURIComponent(table);
  }

  function showPlayError(text) {
    playError.textContent = text;
    playError.hidden = !text;
  }

  function setPlayingButton(button, isPlaying) {
    if (!button) return;
    button.textContent = isPlaying ? '⏸' : '▶';
    button.title = isPlaying ? TEXT.pause : TEXT.play;
    button.setAttribute('aria-label', button.title);
    button.classList.toggle('active', isPlaying);
  }

  function stopPlayback() {
    audio.pause();
    audio.removeAttribute('src');
    audio.load();
    audio.hidden = true;
    setPlayingButton(playing.button, false);
    playing = { callId: '', table: '', button: null, marked: false };
    showPlayError('');
  }

  function playCall(button) {
    var callId = button.dataset.callId;
    var table = button.dataset.table;
    if (callId === playing.callId && table === playing.table) {
      if (audio.paused) audio.play().catch(function () { showPlayError(TEXT.playError); });
      else audio.pause();
      return;
    }
    stopPlayback();
    playing = { callId: callId, table: table, button: button, marked: false };
    audio.src = streamUrl(callId, table);
    audio.hidden = false;
    audio.play().catch(function (err) {
      if (err && err.name === 'AbortError') return;
      showPlayError(TEXT.playError);
    });
  }

  // Buttons of calls whose recording cannot be found are turned off; the others stay as they are.
  function checkAvailability(calls) {
    var items = calls.filter(function (call) { return call.call_id && call.table; })
      .map(function (call) { return { call_id: call.call_id, table: call.table }; });
    if (items.length === 0) return;
    var mine = mapGeneration;
    ui.requestJSON('POST', '/api/audio/check', { items: items }).then(function (res) {
      if (mine !== mapGeneration || !res.ok || !res.data || !res.data.available) return;
      matchedBody.querySelectorAll('button.cc-play').forEach(function (button) {
        var key = button.dataset.callId + '|' + button.dataset.table;
        if (res.data.available[key] === false) {
          button.disabled = true;
          button.title = TEXT.notAvailable;
          button.setAttribute('aria-label', TEXT.notAvailable);
        }
      });
    }, function () {
      // The buttons stay as rendered.
    });
  }

  matchedBody.addEventListener('click', function (event) {
    var button = event.target.closest('button.cc-play');
    if (button && !button.disabled) playCall(button);
  });
  audio.addEventListener('playing', function () {
    setPlayingButton(playing.button, true);
    showPlayError('');
    if (playing.marked || !playing.callId) return;
    playing.marked = true;
    ui.requestJSON('POST', '/api/played', { call_id: playing.callId, table: playing.table }).catch(function () {
      // The mark is the recorder's bookkeeping; playing goes on without it.
    });
  });
  audio.addEventListener('pause', function () { setPlayingButton(playing.button, false); });
  audio.addEventListener('ended', function () { setPlayingButton(playing.button, false); });
  audio.addEventListener('error', function () {
    if (!playing.callId) return;
    setPlayingButton(playing.button, false);
    showPlayError(TEXT.playError);
  });

  function showShift(shifts) {
    // A recorder clock behind the exchange's is a shift as well as one ahead of it.
    if (!shifts || typeof shifts !== 'object' || !Number(shifts.offset_seconds)) {
      shiftInfo.hidden = true;
      shiftInfo.textContent = '';
      return;
    }
    var recorderTime = shifts.recorder_time || '';
    shiftInfo.textContent = TEXT.timeShift + ' ' + fa(orDash(shifts.cc_time)) + ' → ' + fa(orDash(recorderTime)) +
      ' (' + shiftWords(Number(shifts.offset_seconds)) + ')';
    shiftInfo.hidden = false;
  }

  function showMatched(answer) {
    showShift(answer.shifts);
    var calls = Array.isArray(answer.matched_calls) ? answer.matched_calls : [];
    if (calls.length === 0) {
      matchedMessage(TEXT.noCalls);
      return;
    }
    var fragment = document.createDocumentFragment();
    calls.forEach(function (call) { fragment.appendChild(matchedRow(call)); });
    matchedBody.replaceChildren(fragment);
    checkAvailability(calls);
  }

  function mapMessage(message) {
    mapGeneration += 1;
    var mine = mapGeneration;
    stopPlayback();
    shiftInfo.hidden = true;
    matchedMessage(TEXT.mapping);
    var sent = {
      message_id: message.message_id, co: message.co, start_date: message.start_date,
      start_time: message.start_time, duration: message.duration, direction: message.direction,
      call_number: message.call_number, caller_id: message.caller_id, is_not_answer: message.is_not_answer,
      ext: message.ext, call_id: message.call_id
    };
    ui.requestJSON('POST', '/api/callcenter/map', sent).then(function (res) {
      if (mine !== mapGeneration) return;
      // The matching route answers an object without calls until the recorder matches them.
      if (!res.data) {
        matchedMessage(TEXT.mapError);
        return;
      }
      showMatched(res.data);
    }, function () {
      if (mine === mapGeneration) matchedMessage(TEXT.mapError);
    });
  }

  function selectRow(row) {
    var message = state.messages[Number(row.dataset.index)];
    if (!message) return;
    state.selected = message;
    body.querySelectorAll('tr.selected').forEach(function (other) { other.classList.remove('selected'); });
    row.classList.add('selected');
    panel.hidden = false;
    fillDetails(message);
    mapMessage(message);
    panel.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }

  body.addEventListener('click', function (event) {
    var row = event.target.closest('tr.cc-row');
    if (row) selectRow(row);
  });
  body.addEventListener('keydown', function (event) {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    var row = event.target.closest('tr.cc-row');
    if (!row) return;
    event.preventDefault();
    selectRow(row);
  });

  document.getElementById('ccCloseMapper').addEventListener('click', function () {
    stopPlayback();
    panel.hidden = true;
    state.selected = null;
    body.querySelectorAll('tr.selected').forEach(function (row) { row.classList.remove('selected'); });
  });

  // ---- start ----

  function loadTables() {
    ui.requestJSON('GET', '/api/callcenter/tables').then(function (res) {
      if (!res.ok || !res.data) throw new Error('tables: ' + res.status);
      var select = document.getElementById('cc_table');
      var all = el('option', '', TEXT.allTables);
      all.value = '';
      var options = [all];
      (Array.isArray(res.data.tables) ? res.data.tables : []).forEach(function (name) {
        var option = el('option', '', name);
        option.value = String(name);
        options.push(option);
      });
      var kept = select.value;
      select.replaceChildren.apply(select, options);
      searchAddress.restoreChoice(select, kept, kept);
    }).catch(function (err) {
      console.warn('call-center tables:', err);
    });
  }

  restoreFromAddress();
  setTimeout(function () {
    pickers.cc_date_from = attachJalaliPicker(document.getElementById('cc_date_from'), document.getElementById('cc_date_from'));
    pickers.cc_date_to = attachJalaliPicker(document.getElementById('cc_date_to'), document.getElementById('cc_date_to'));
    pickers.cc_from = attachTimePicker(document.getElementById('cc_from'));
    pickers.cc_to = attachTimePicker(document.getElementById('cc_to'));
    loadTables();
  }, START_DELAY_MS);
  load(1);
})();
