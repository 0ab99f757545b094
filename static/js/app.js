// Shared page script. Its first part runs the page shell on every page (theme, logout, user
// chip, texts, mobile drawer); the part after the calls-page marker runs on the calls page only.
'use strict';

(function () {
  var THEME_STORAGE_KEY = 'callSearchTheme';
  var SVG_NS = 'http://www.w3.org/2000/svg';

  var requestJSON = ui.requestJSON;

  // ---- theme ----

  // Icon drawings as [tag, attributes] lists; built through the DOM, not as markup.
  var THEME_ICONS = {
    light: [ // sun
      ['circle', { cx: '12', cy: '12', r: '4.5' }],
      ['path', { d: 'M12 1.5v2M12 20.5v2M4.22 4.22l1.42 1.42M18.36 18.36l1.42 1.42M1.5 12h2M20.5 12h2' +
        'M4.22 19.78l1.42-1.42M18.36 5.64l1.42-1.42' }]
    ],
    dark: [ // moon
      ['path', { d: 'M21 12.79A9 9 0 1 1 11.21 3 7 7 0 0 0 21 12.79z' }]
    ]
  };

  function makeIcon(shapes) {
    var svg = document.createElementNS(SVG_NS, 'svg');
    var base = {
      viewBox: '0 0 24 24', width: '18', height: '18', fill: 'none', stroke: 'currentColor',
      'stroke-width': '1.8', 'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'aria-hidden': 'true'
    };
    Object.keys(base).forEach(function (name) { svg.setAttribute(name, base[name]); });
    shapes.forEach(function (shape) {
      var el = document.createElementNS(SVG_NS, shape[0]);
      Object.keys(shape[1]).forEach(function (name) { el.setAttribute(name, shape[1][name]); });
      svg.appendChild(el);
    });
    return svg;
  }

  // Local storage may be unavailable (privacy settings); the page then stays light.
  function readStoredTheme() {
    try {
      return window.localStorage.getItem(THEME_STORAGE_KEY) === 'dark' ? 'dark' : 'light';
    } catch (e) {
      return 'light';
    }
  }

  function storeTheme(theme) {
    try {
      window.localStorage.setItem(THEME_STORAGE_KEY, theme);
    } catch (e) {
      // The choice then lasts for this page only.
    }
  }

  function applyTheme(theme, toggle) {
    document.documentElement.setAttribute('data-theme', theme);
    if (!toggle) return;
    toggle.replaceChildren(makeIcon(THEME_ICONS[theme]));
  }

  function initTheme() {
    var toggle = document.getElementById('themeToggle');
    applyTheme(readStoredTheme(), toggle);
    if (!toggle) return;
    toggle.addEventListener('click', function () {
      var next = document.documentElement.getAttribute('data-theme') === 'dark' ? 'light' : 'dark';
      applyTheme(next, toggle);
      storeTheme(next);
    });
  }

  // ---- logout ----

  // A failed request still ends on the login page.
  function initLogout() {
    var button = document.getElementById('logoutBtn');
    if (!button) return;
    button.addEventListener('click', function () {
      button.disabled = true;
      requestJSON('POST', '/api/logout')
        .catch(function () { return null; })
        .then(function () { window.location.href = '/login'; });
    });
  }

  // ---- user chip ----

  function initUserChip() {
    var chip = document.getElementById('userInfoBar');
    if (!chip) return;
    var nickname = chip.getAttribute('data-user') || '';
    if (nickname === '') return;
    var name = document.getElementById('userName');
    if (name) name.textContent = nickname;
    var trimmed = nickname.trim();
    var avatar = document.getElementById('userAvatar');
    // Array.from keeps a character outside the basic plane whole.
    if (avatar && trimmed !== '') avatar.textContent = Array.from(trimmed)[0];
  }

  // ---- mobile drawer ----

  var sidebar = document.getElementById('sidebar');
  var overlay = document.getElementById('sidebarOverlay');
  var hamburger = document.getElementById('hamburgerBtn');

  function openDrawer() {
    if (sidebar) sidebar.classList.add('open');
    if (overlay) overlay.classList.add('active');
    if (hamburger) hamburger.setAttribute('aria-expanded', 'true');
  }

  function closeDrawer() {
    if (sidebar) sidebar.classList.remove('open');
    if (overlay) overlay.classList.remove('active');
    if (hamburger) hamburger.setAttribute('aria-expanded', 'false');
  }

  function drawerOpen() {
    return !!sidebar && sidebar.classList.contains('open');
  }

  function initDrawer() {
    if (hamburger) hamburger.addEventListener('click', openDrawer);
    var close = document.getElementById('closeSidebarBtn');
    if (close) close.addEventListener('click', closeDrawer);
    if (overlay) overlay.addEventListener('click', closeDrawer);
    // Escape closes the open drawer; the menu button that opened it gets the focus back.
    document.addEventListener('keydown', function (event) {
      if (event.key !== 'Escape' || !drawerOpen()) return;
      closeDrawer();
      if (hamburger && hamburger.offsetParent !== null) hamburger.focus();
    });
  }

  // ---- shell, in order ----

  initTheme();
  initLogout();
  initUserChip();
  if (typeof applyLang === 'function') applyLang();
  initDrawer();

  // ---- calls page ----
  // Everything below runs only on the calls page, the one page with the search form.
  var searchForm = document.getElementById('searchForm');
  if (!searchForm) {
    return; // not the calls page
  }

  // Rows added per step of the list; the server is asked for one page of this size at a time.
  var PER_PAGE = 100;
  var START_DELAY_MS = 50;
  var SCROLL_AHEAD_PX = 200;
  var AUDIO_CHECK_MAX = 200;
  var CHANNEL_NAME_MAX = 30;
  var CHANNEL_NAME_HEAD = 20;
  var CHANNEL_NAME_TAIL = 10;
  var COLUMN_COUNT = 11;
  var DASH = '—';
  var CHECK_MARK = '✓';

  var MEDIA_ERROR_TEXTS = {
    1: 'پخش قبل از شروع لغو شد',
    2: 'دریافت فایل صوتی از سرور ناموفق بود (خطای شبکه یا سرور)',
    3: 'فایل صوتی خراب است یا فرمت آن قابل خواندن نیست',
    4: 'فرمت فایل صوتی توسط مرورگر پشتیبانی نمیشود'
  };
  var MEDIA_ERROR_OTHER = 'فایل صوتی پیدا نشد یا قابل پخش نیست';
  var PLAY_NOT_SUPPORTED = 'پخش صدا در این دستگاه ممکن نیست (درایور یا کارت صدا یافت نشد)';
  var PLAY_BLOCKED = 'پخش صدا توسط مرورگر مسدود یا غیرفعال است (مکث قفل است؟)';

  // Column captions of the card layout on narrow screens, in column order.
  var COLUMN_LABELS = ['#', t('date'), t('time'), t('duration'), t('dialedNumber'), t('callerId'),
    t('callTypeCol'), t('cardChannel'), t('phonebookName'), t('played'), t('play')];

  var resultsBody = document.getElementById('resultsBody');
  var resultCount = document.getElementById('resultCount');
  var errorBox = document.getElementById('errorBox');
  var searchBtn = document.getElementById('searchBtn');
  var sentinel = document.getElementById('scrollSentinel');
  var audio = document.getElementById('audioPlayer');

  // Page state.
  var currentPage = 0;
  var isInitialLoad = true;
  var totalCallCount = 0;
  // The search's total is being counted apart from its rows (the count-only search).
  var totalPending = false;
  var loadedCount = 0;
  var lineNumStart = 1;
  var hasMore = false;
  var isLoading = false;
  var sortBy = 'date';
  var sortOrder = 'desc';
  var currentPlayingCallId = null;
  var currentPlayingTable = null;
  // The body of the running search, so later pages ask with the filters of its first page.
  var searchBody = null;
  // Bumped whenever the list is reset, so an answer to an older request is dropped.
  var listGeneration = 0;
  var pickers = {};

  // The export button (export.js) exports the search the list shows; before any search, the form's.
  ui.callsSearchBody = function () { return Object.assign({}, searchBody || readSearchBody()); };

  var el = ui.el;

  function fa(value) {
    return toFarsiNum(value);
  }

  // ---- messages, count line ----

  function showError(message) {
    ui.showError(errorBox, '❌ ' + message);
  }

  function hideError() {
    ui.hideError(errorBox);
  }

  function showMessage(text) {
    resultsBody.replaceChildren(ui.messageRow('empty-row', text, COLUMN_COUNT));
  }

  function updateCount() {
    if (totalPending) {
      resultCount.textContent = fa(loadedCount) + ' ' + t('calls') + ' — ' + t('counting');
    } else if (totalCallCount > 0 && totalCallCount !== loadedCount) {
      resultCount.textContent = fa(loadedCount) + ' ' + t('of') + ' ' + fa(totalCallCount) + ' ' + t('calls');
    } else {
      resultCount.textContent = fa(loadedCount) + ' ' + t('calls');
    }
  }

  // ---- rows ----

  // "۱۴۰۳/۰۱/۰۱" and "۱۴:۰۵:۰۹" from the record's Jalali (or Gregorian) date and time.
  function dateAndTime(call) {
    var text = call.call_datetime_jalali || call.call_datetime || '';
    var space = text.indexOf(' ');
    var date = space < 0 ? text : text.slice(0, space);
    var time = space < 0 ? '' : text.slice(space + 1).split('.')[0];
    return { date: date ? fa(date) : DASH, time: time ? fa(time) : DASH };
  }

  function badgeClass(callType) {
    if (callType === 'Incoming') return 'badge badge-incoming';
    if (callType === 'Outgoing') return 'badge badge-outgoing';
    if (callType === 'Missed') return 'badge badge-missed';
    return 'badge badge-other';
  }

  function shortChannelName(name) {
    var chars = Array.from(name);
    if (chars.length <= CHANNEL_NAME_MAX) return name;
    return chars.slice(0, CHANNEL_NAME_HEAD).join('') + '…' + chars.slice(-CHANNEL_NAME_TAIL).join('');
  }

  // A telephone number reads left to right also inside right-to-left text ("+98 21 ...").
  function numberCell(number) {
    var cell = el('td', 'call-number');
    if (!number) {
      cell.textContent = DASH;
      return cell;
    }
    var text = el('span', '', fa(number));
    text.dir = 'ltr';
    cell.appendChild(text);
    return cell;
  }

  function callRow(call, number) {
    var row = el('tr');
    var when = dateAndTime(call);
    var cells = [];

    cells.push(el('td', 'row-num', fa(number)));
    cells.push(el('td', 'call-date', when.date));
    cells.push(el('td', 'call-time', when.time));
    cells.push(el('td', 'call-duration', fa(call.duration_fmt || '')));
    cells.push(numberCell(call.dialed_number));
    cells.push(numberCell(call.caller_id));

    var typeCell = el('td', 'call-type');
    typeCell.appendChild(el('span', badgeClass(call.call_type), translateCallType(call.call_type) || DASH));
    cells.push(typeCell);

    var channelCell = el('td', 'call-channel');
    if (call.channel_name) {
      var shown = shortChannelName(call.channel_name);
      channelCell.textContent = shown;
      channelCell.title = call.channel_name;
      if (shown !== call.channel_name) {
        // The whole name shows on hover and, for the keyboard, on focus (style sheet, data-full).
        channelCell.setAttribute('data-full', call.channel_name);
        channelCell.tabIndex = 0;
      }
    } else {
      channelCell.textContent = t('channel') + ' ' + fa(call.channel_id || '');
    }
    cells.push(channelCell);

    cells.push(el('td', 'call-name', call.phonebook_name || ''));

    var playedCell = el('td', 'played-cell');
    if (call.played) playedCell.appendChild(playedMark());
    cells.push(playedCell);

    var playCell = el('td', 'play-cell');
    var button = el('button', 'play-btn');
    button.type = 'button';
    button.title = t('playAudio');
    button.setAttribute('aria-label', t('playAudio'));
    button.dataset.callId = call.call_id || '';
    button.dataset.table = call.table || '';
    // What the download is named after: the call's start and its number.
    button.dataset.when = call.call_datetime_jalali || call.call_datetime || '';
    button.dataset.number = call.dialed_number || call.caller_id || '';
    if (!call.duration_sec) {
      // A call that was never talked has nothing to play; say so rather than only grey it out.
      button.disabled = true;
      button.title = t('zeroLength');
      button.setAttribute('aria-label', t('zeroLength'));
    }
    button.appendChild(el('span', 'play-icon'));
    playCell.appendChild(button);
    cells.push(playCell);

    return ui.fillRow(row, cells, COLUMN_LABELS);
  }

  function playedMark() {
    var mark = el('span', 'played-mark', CHECK_MARK);
    mark.title = t('played');
    return mark;
  }

  // Adds a batch of calls to the table and checks which of them have a recording.
  function addCalls(calls) {
    var fragment = document.createDocumentFragment();
    calls.forEach(function (call) {
      fragment.appendChild(callRow(call, lineNumStart));
      lineNumStart += 1;
    });
    resultsBody.appendChild(fragment);
    loadedCount += calls.length;
    checkAvailability(calls);
  }

  // The play buttons of one call in one table (the same call id may be in several tables).
  function playButtonsOf(callId, table) {
    return Array.prototype.filter.call(resultsBody.querySelectorAll('button.play-btn'), function (button) {
      return button.dataset.callId === callId && button.dataset.table === table;
    });
  }

  function setPlayable(callId, table, playable) {
    playButtonsOf(callId, table).forEach(function (button) {
      button.disabled = !playable;
      button.title = playable ? t('playAudio') : t('noAudio');
      button.setAttribute('aria-label', button.title);
    });
  }

  // Calls without an id, a table or a length are never checked; their buttons stay as rendered.
  function checkAvailability(calls) {
    var seen = {};
    var items = [];
    calls.forEach(function (call) {
      if (!call.call_id || !call.table || !call.duration_sec) return;
      var key = call.call_id + '|' + call.table;
      if (seen[key]) return;
      seen[key] = true;
      items.push({ call_id: call.call_id, table: call.table });
    });
    if (items.length === 0) return;
    items = items.slice(0, AUDIO_CHECK_MAX);
    requestJSON('POST', '/api/audio/check', { items: items }).then(function (res) {
      if (!res.ok || !res.data || !res.data.available) return;
      items.forEach(function (item) {
        var key = item.call_id + '|' + item.table;
        if (Object.prototype.hasOwnProperty.call(res.data.available, key)) {
          setPlayable(item.call_id, item.table, res.data.available[key] === true);
        }
      });
    }).catch(function () {
      // The buttons stay as rendered.
    });
  }

  // ---- loading the list ----

  function resetList() {
    listGeneration += 1;
    currentPage = 0;
    totalCallCount = 0;
    totalPending = false;
    loadedCount = 0;
    lineNumStart = 1;
    hasMore = false;
    isLoading = false;
    searchBody = null;
    setSearching(false);
    resultsBody.replaceChildren();
    resultCount.textContent = '';
    hideError();
  }

  function showLoadingRow() {
    var row = ui.messageRow('loading-row', t('loadingMore'), COLUMN_COUNT, true);
    resultsBody.appendChild(row);
    return row;
  }

  // Runs one step of the list: `fetchPage` resolves to the calls it added (0 ends the list).
  // Resolves once the step's rows are in (at once when another step is running).
  function step(fetchPage, withLoadingRow) {
    if (isLoading) return Promise.resolve();
    isLoading = true;
    var generation = listGeneration;
    var loadingRow = withLoadingRow ? showLoadingRow() : null;
    return fetchPage(generation).then(function (added) {
      if (generation !== listGeneration) return;
      if (loadingRow) loadingRow.remove();
      finishStep(added);
    });
  }

  function finishStep(added) {
    isLoading = false;
    if (!added) hasMore = false;
    updateSortIndicators();
    watchSentinel();
  }

  // One page of the list: `send(page)` asks the server; the calls of its answer are added.
  // Resolves to the number of calls added (0 ends the list).
  function listPage(generation, send, failureText) {
    var page = currentPage + 1;
    function fail(message) {
      if (generation !== listGeneration) return 0;
      showError(message || failureText);
      if (page === 1) {
        resultCount.textContent = '';
        showMessage(t('searchError'));
      }
      return 0;
    }
    return send(page).then(function (res) {
      if (generation !== listGeneration) return 0;
      if (!res.ok || !res.data) return fail(res.data && res.data.error);
      var calls = res.data.calls || [];
      currentPage = page;
      // A search's first answer carries the total of the whole search, or says it is still to be
      // counted; a later page can only differ when calls went away meanwhile (a page past the end
      // answers 0). The newest-calls view has no total.
      if (page === 1 && typeof res.data.total === 'number') totalCallCount = res.data.total;
      if (page === 1 && res.data.total_pending === true) countTotal(generation);
      hasMore = res.data.has_more === true;
      if (page === 1 && calls.length === 0) {
        showMessage(t('noResults'));
        updateCount();
        return 0;
      }
      addCalls(calls);
      updateCount();
      return calls.length;
    }, function () {
      return fail('');
    });
  }

  function latestPage(generation) {
    return listPage(generation, function (page) {
      return requestJSON('GET', '/api/latest?page=' + page + '&per_page=' + PER_PAGE);
    }, 'Load failed');
  }

  function searchPage(generation) {
    return listPage(generation, function (page) {
      if (page === 1) resultCount.textContent = t('counting');
      // The rows come without waiting for a total the server has not kept; the total follows.
      return requestJSON('POST', '/api/search',
        Object.assign({}, searchBody, { page: page, per_page: PER_PAGE, defer_total: true }));
    }, 'Search failed');
  }

  // The total of the shown search, counted apart while its rows are already on the page. A total
  // that cannot be counted leaves the count line with the rows shown.
  function countTotal(generation) {
    totalPending = true;
    requestJSON('POST', '/api/search', Object.assign({}, searchBody, { count_only: true })).then(function (res) {
      if (generation !== listGeneration) return;
      totalPending = false;
      if (res.ok && res.data && typeof res.data.total === 'number') totalCallCount = res.data.total;
      updateCount();
    }, function () {
      if (generation !== listGeneration) return;
      totalPending = false;
      updateCount();
    });
  }

  function loadLatest() {
    resetList();
    isInitialLoad = true;
    return step(latestPage, false);
  }

  function formValue(id) {
    var input = document.getElementById(id);
    return input ? String(input.value || '') : '';
  }

  // A field's text with Persian and Arabic digits as ASCII digits (the shared typing fold covers
  // what is typed; this covers values the browser restored without an input event).
  function digitsValue(id) {
    return ui.asciiDigits(formValue(id)).trim();
  }

  // The search body; the channel and played filters are members only when one is chosen.
  function readSearchBody() {
    var body = {
      phone: digitsValue('phone'),
      date_from: formValue('date_from'),
      date_to: formValue('date_to'),
      from: formValue('from'),
      to: formValue('to'),
      type: formValue('type'),
      min_duration: digitsValue('min_duration'),
      max_duration: digitsValue('max_duration'),
      server_id: formValue('server'),
      sort_by: sortBy,
      sort_order: sortOrder
    };
    var channel = formValue('channel');
    if (/^-?\d+$/.test(channel)) body.channel_id = Number(channel);
    var played = formValue('played');
    if (played === 'true' || played === 'false') body.played = played === 'true';
    return body;
  }

  function setSearching(busy) {
    searchBtn.disabled = busy;
    if (busy) {
      searchBtn.replaceChildren(el('span', 'spinner'), document.createTextNode(' ' + t('searching')));
    } else {
      searchBtn.textContent = t('search');
    }
  }

  // ---- duration check ----

  var durationHint = document.getElementById('durationHint');
  var DURATION_IDS = ['min_duration', 'max_duration'];

  // Why the duration fields cannot be searched as they are, or '' when they can.
  function durationProblem() {
    var values = DURATION_IDS.map(digitsValue);
    var numbers = [];
    for (var i = 0; i < values.length; i++) {
      if (values[i] === '') {
        numbers.push(null);
        continue;
      }
      if (/^-\d+$/.test(values[i])) return t('durationNegative');
      if (!/^\d+$/.test(values[i])) return t('durationNotNumber');
      numbers.push(Number(values[i]));
    }
    if (numbers[0] !== null && numbers[1] !== null && numbers[0] > numbers[1]) return t('durationInverted');
    return '';
  }

  function showDurationProblem(message) {
    if (!durationHint) return;
    durationHint.textContent = message;
    durationHint.hidden = message === '';
    DURATION_IDS.forEach(function (id) {
      var input = document.getElementById(id);
      if (!input) return;
      if (message) input.setAttribute('aria-invalid', 'true');
      else input.removeAttribute('aria-invalid');
    });
  }

  DURATION_IDS.forEach(function (id) {
    var input = document.getElementById(id);
    if (!input) return;
    input.addEventListener('input', function () {
      if (durationHint && !durationHint.hidden) showDurationProblem(durationProblem());
    });
  });

  // On a phone the form stands above the results: after a search it folds away and the results
  // come into view, so the search visibly did something.
  function showResultsOnPhone() {
    if (!filterToggle || !filterCard || window.getComputedStyle(filterToggle).display === 'none') return;
    filterCard.classList.remove('expanded');
    filterToggle.setAttribute('aria-expanded', 'false');
    var results = document.querySelector('.calls-results');
    if (results) results.scrollIntoView({ block: 'start' });
  }

  // A search from the form pushes its address; one restored from the address (`fromAddress`)
  // does not. Resolves once its first page is in.
  function runSearch(fromAddress) {
    var problem = durationProblem();
    showDurationProblem(problem);
    if (problem) {
      var first = document.getElementById(DURATION_IDS[0]);
      if (first) first.focus();
      return Promise.resolve();
    }
    closeDrawer();
    resetList();
    isInitialLoad = false;
    searchBody = readSearchBody();
    if (fromAddress !== true) address.pushSearch(searchBody);
    setSearching(true);
    var generation = listGeneration;
    isLoading = true;
    showResultsOnPhone();
    return searchPage(generation).then(function (added) {
      if (generation !== listGeneration) return;
      setSearching(false);
      finishStep(added);
    });
  }

  function loadMore() {
    if (isLoading || !hasMore) return;
    step(isInitialLoad ? latestPage : searchPage, true);
  }

  // ---- endless scrolling ----

  var scrollRoot = document.querySelector('.content');
  var observer = null;

  // The marker is watched while more rows may come; a tall screen that shows the marker right
  // after a step asks for the next one at once.
  function watchSentinel() {
    if (!observer) return;
    observer.unobserve(sentinel);
    if (!hasMore) return;
    observer.observe(sentinel);
  }

  if ('IntersectionObserver' in window && sentinel) {
    observer = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (entry.isIntersecting) loadMore();
      });
    }, { root: scrollRoot, rootMargin: '0px 0px ' + SCROLL_AHEAD_PX + 'px 0px' });
  }

  // ---- sorting ----

  function updateSortIndicators() {
    document.querySelectorAll('#resultsTable th.sortable').forEach(function (th) {
      var active = th.getAttribute('data-col') === sortBy;
      th.classList.toggle('active', active);
      th.setAttribute('aria-sort', active ? (sortOrder === 'asc' ? 'ascending' : 'descending') : 'none');
      var icon = th.querySelector('.sort-icon');
      if (icon) icon.textContent = active ? (sortOrder === 'asc' ? '▲' : '▼') : '⇅';
    });
  }

  document.querySelectorAll('#resultsTable th.sortable').forEach(function (th) {
    th.tabIndex = 0;
    function sortByThis() {
      var key = th.getAttribute('data-col');
      if (key === sortBy) {
        sortOrder = sortOrder === 'asc' ? 'desc' : 'asc';
      } else {
        sortBy = key;
        sortOrder = 'desc';
      }
      runSearch();
    }
    th.addEventListener('click', sortByThis);
    th.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        sortByThis();
      }
    });
  });

  // ---- form ----

  searchForm.addEventListener('submit', function (event) {
    event.preventDefault();
    runSearch();
  });

  // Empties every field, the pickers' displays included.
  function emptyForm() {
    searchForm.reset();
    ['date_from', 'date_to', 'from', 'to'].forEach(function (id) {
      var input = document.getElementById(id);
      if (input) input.value = '';
      if (pickers[id]) pickers[id].display.value = '';
    });
  }

  function clearForm() {
    emptyForm();
    address.pushSearch(null);
    resetList();
    showDurationProblem('');
    isInitialLoad = false;
    sortBy = 'date';
    sortOrder = 'desc';
    updateSortIndicators();
    watchSentinel();
    showMessage(t('enterSearch'));
  }

  document.getElementById('clearBtn').addEventListener('click', clearForm);

  // On narrow screens the form folds behind its header button.
  var filterCard = document.getElementById('filterCard');
  var filterToggle = document.getElementById('filterToggle');
  if (filterCard && filterToggle) {
    filterToggle.addEventListener('click', function () {
      var expanded = filterCard.classList.toggle('expanded');
      filterToggle.setAttribute('aria-expanded', expanded ? 'true' : 'false');
    });
  }

  // Puts the loaded choices after the select's first one ("all"); a choice the address restored
  // before they came stays chosen.
  function fillSelect(select, items, labelOf) {
    var kept = select.value;
    var options = [select.options[0]];
    items.forEach(function (item) {
      var option = el('option', '', labelOf(item));
      option.value = String(item.id);
      options.push(option);
    });
    var restored = select.querySelector('option[data-restored]');
    if (restored && !options.some(function (option) { return option.value === restored.value; })) options.push(restored);
    select.replaceChildren.apply(select, options);
    select.value = kept;
  }

  function loadServers() {
    var select = document.getElementById('server');
    requestJSON('GET', '/api/servers').then(function (res) {
      if (!res.ok || !res.data || !Array.isArray(res.data.servers)) return;
      fillSelect(select, res.data.servers, function (server) { return server.name ? server.name : String(server.id); });
    }).catch(function () {
      // Only "all servers" remains.
    });
  }

  function channelLabel(id) {
    return t('channel') + ' ' + fa(id);
  }

  function loadChannels() {
    var select = document.getElementById('channel');
    if (!select) return;
    requestJSON('GET', '/api/channels').then(function (res) {
      if (!res.ok || !res.data || !Array.isArray(res.data.channels)) return;
      fillSelect(select, res.data.channels, function (channel) { return channel.name || channelLabel(channel.id); });
    }).catch(function () {
      // Only "all channels" remains.
    });
  }

  // ---- address ----
  // The search's filters and sort live in the address (search-address.js); an open player adds its
  // call (`call`, `table`), so the address copied while listening opens that call.

  var SEARCH_KEYS = ['phone', 'date_from', 'date_to', 'from', 'to', 'type', 'min_duration', 'max_duration',
    'server_id', 'channel_id', 'played', 'sort_by', 'sort_order'];
  var CALL_KEYS = ['call', 'table'];
  var ADDRESS_KEYS = SEARCH_KEYS.concat(CALL_KEYS);

  // A search body as the address's texts; null (no search) as none.
  function searchValues(body) {
    var values = {};
    if (!body) return values;
    SEARCH_KEYS.forEach(function (key) {
      if (body[key] !== undefined && body[key] !== null) values[key] = String(body[key]);
    });
    return values;
  }

  var address = {
    // The search now shown (null: none) as a new history entry; its sort is always written, so
    // even a search without filters has an address of its own.
    pushSearch: function (body) {
      searchAddress.push(searchValues(body), SEARCH_KEYS);
    },
    // The open call (a null id: none) in the current entry.
    showCall: function (callId, table) {
      var values = searchAddress.read(SEARCH_KEYS);
      if (callId) {
        values.call = callId;
        values.table = table;
      }
      searchAddress.replace(values, ADDRESS_KEYS);
    }
  };

  function hasSearch(values) {
    return SEARCH_KEYS.some(function (key) { return Object.prototype.hasOwnProperty.call(values, key); });
  }

  // The form as the address gives it; values that could not come from the form are left out.
  function fillFormFrom(values) {
    emptyForm();
    ['phone', 'min_duration', 'max_duration'].forEach(function (id) {
      searchAddress.restoreField(document.getElementById(id), values[id], 'text');
    });
    ['date_from', 'date_to'].forEach(function (id) {
      searchAddress.restoreField(document.getElementById(id), values[id], 'date', pickers[id]);
    });
    ['from', 'to'].forEach(function (id) {
      searchAddress.restoreField(document.getElementById(id), values[id], 'time', pickers[id]);
    });
    searchAddress.restoreChoice(document.getElementById('type'), values.type);
    searchAddress.restoreChoice(document.getElementById('played'), values.played);
    // The server and channel lists may come later: a whole number stands as a choice till then.
    if (searchAddress.fits(values.server_id, 'whole')) {
      searchAddress.restoreChoice(document.getElementById('server'), values.server_id, fa(values.server_id));
    }
    if (searchAddress.fits(values.channel_id, 'whole')) {
      searchAddress.restoreChoice(document.getElementById('channel'), values.channel_id, channelLabel(values.channel_id));
    }
    var sort = searchAddress.restoreSort(values, document.getElementById('resultsTable'));
    sortBy = sort.by;
    sortOrder = sort.order;
    updateSortIndicators();
  }

  // Shows what the address names: its search (or the newest calls) and then its call's player.
  // On Back and Forward (`returning`) an open player closes first.
  function showAddress(returning) {
    var values = searchAddress.read(ADDRESS_KEYS);
    if (returning && !player.overlay.hidden) closePlayer(true);
    var shown;
    if (hasSearch(values)) {
      fillFormFrom(values);
      shown = runSearch(true);
    } else {
      if (returning) fillFormFrom({});
      shown = loadLatest();
    }
    if (values.call && values.table) {
      shown.then(function () { openCallLink(values.call, values.table); });
    }
  }

  // ---- player ----

  var player = {
    overlay: document.getElementById('playerOverlay'),
    close: document.getElementById('playerClose'),
    date: document.getElementById('playerDate'),
    time: document.getElementById('playerTime'),
    dialed: document.getElementById('playerDialed'),
    caller: document.getElementById('playerCaller'),
    type: document.getElementById('playerType'),
    error: document.getElementById('playerError'),
    current: document.getElementById('playerCurrent'),
    seek: document.getElementById('playerSeek'),
    length: document.getElementById('playerLength'),
    play: document.getElementById('playerPlay'),
    mute: document.getElementById('playerMute'),
    volume: document.getElementById('playerVolume'),
    download: document.getElementById('playerDownload')
  };
  var markedPlayed = false;
  var seeking = false;
  // Playback starts by itself once per opened call; a seek made later (also while paused) only
  // moves the position.
  var startWhenReady = false;
  // The row's play button that opened the player, which gets the focus back on close.
  var opener = null;
  var downloadName = '';

  function clock(seconds) {
    if (!isFinite(seconds) || seconds < 0) seconds = 0;
    var whole = Math.floor(seconds);
    var minutes = Math.floor(whole / 60);
    var rest = whole % 60;
    return fa((minutes < 10 ? '0' : '') + minutes + ':' + (rest < 10 ? '0' : '') + rest);
  }

  function setLoading(loading) {
    player.play.classList.toggle('loading', loading);
  }

  function showPlayerError(message) {
    player.error.textContent = message;
    player.error.hidden = false;
  }

  function forgetLoadedCall() {
    currentPlayingCallId = null;
    currentPlayingTable = null;
  }

  function resetPlayerTimes() {
    player.seek.max = '0';
    player.seek.value = '0';
    player.current.textContent = clock(0);
    player.length.textContent = clock(0);
  }

  // A call opened from a link whose row is not in the list shows dashes.
  function copyRowIntoPlayer(row) {
    function cellText(className) {
      var cell = row && row.querySelector('td.' + className);
      return cell && cell.textContent ? cell.textContent : DASH;
    }
    var numbers = row ? row.querySelectorAll('td.call-number') : [];
    player.date.textContent = cellText('call-date');
    player.time.textContent = cellText('call-time');
    player.dialed.textContent = numbers[0] ? numbers[0].textContent : DASH;
    player.caller.textContent = numbers[1] ? numbers[1].textContent : DASH;
    var badge = row && row.querySelector('td.call-type .badge');
    player.type.replaceChildren(badge ? badge.cloneNode(true) : document.createTextNode(DASH));
  }

  function streamUrl(callId, table) {
    return '/api/audio/stream?call_id=' + encodeURIComponent(callId) + '&table=' + encodeURIComponent(table);
  }

  function startPlayback() {
    var playing = audio.play();
    if (!playing || !playing.catch) return;
    playing.catch(function (err) {
      var name = err && err.name;
      // The autoplay policy leaves the start to the user's press; an abort only means another
      // load or a close came first.
      if (name === 'NotAllowedError' || name === 'AbortError') return;
      showPlayerError(name === 'NotSupportedError' ? PLAY_NOT_SUPPORTED : PLAY_BLOCKED);
    });
  }

  function togglePlayback() {
    if (!audio.getAttribute('src')) return;
    if (audio.paused) startPlayback();
    else audio.pause();
  }

  // "1403-01-01_14-05-09_09121234567": the Jalali start and the number, in characters every
  // file system takes; the extension comes from the recording itself.
  function downloadBaseName(button) {
    var when = (button.dataset.when || '').split('.')[0].trim().replace(/[\/:]/g, '-').replace(/\s+/g, '_');
    var number = (button.dataset.number || '').replace(/[^0-9A-Za-z+#*]/g, '_');
    return [when, number].filter(Boolean).join('_') || 'call';
  }

  function openCall(button) {
    openRecording(button.dataset.callId, button.dataset.table, button);
  }

  // The call of a link: its row's play button when the list shows it, else the call alone.
  function openCallLink(callId, table) {
    if (!player.overlay.hidden) return;
    openRecording(callId, table, playButtonsOf(callId, table)[0] || null);
  }

  // Opens the player on one call; `button` is its row's play button, or null.
  function openRecording(callId, table, button) {
    opener = button;
    if (callId === currentPlayingCallId && table === currentPlayingTable) {
      player.overlay.hidden = false;
      player.play.focus();
      togglePlayback();
      return;
    }
    audio.pause();
    copyRowIntoPlayer(button ? button.closest('tr') : null);
    player.error.hidden = true;
    player.error.textContent = '';
    resetPlayerTimes();
    player.overlay.hidden = false;
    currentPlayingCallId = callId;
    currentPlayingTable = table;
    markedPlayed = false;
    startWhenReady = true;
    var url = streamUrl(callId, table);
    // The mark tells the server this fetch is a download, which it audits; the player's own
    // stream goes without it.
    player.download.href = url + '&download=1';
    downloadName = button ? downloadBaseName(button) : 'call';
    player.download.setAttribute('download', downloadName);
    audio.src = url;
    audio.load();
    setLoading(true);
    player.play.focus();
    address.showCall(callId, table);
    if (review) review.opened(url);
  }

  function markPlayed(callId, table) {
    requestJSON('POST', '/api/played', { call_id: callId, table: table }).then(function (res) {
      if (!res.ok || !res.data || res.data.ok !== true) return;
      playButtonsOf(callId, table).forEach(function (button) {
        var cell = button.closest('tr').querySelector('td.played-cell');
        if (cell && !cell.querySelector('.played-mark')) cell.appendChild(playedMark());
      });
    }).catch(function () {
      // The mark shows after the next load.
    });
  }

  // `keepAddress`: the address already moved on (Back or Forward) and is left as it is.
  function closePlayer(keepAddress) {
    audio.pause();
    audio.removeAttribute('src');
    audio.load();
    forgetLoadedCall();
    setLoading(false);
    player.download.removeAttribute('href');
    resetPlayerTimes();
    player.overlay.hidden = true;
    startWhenReady = false;
    if (keepAddress !== true) address.showCall(null);
    if (review) review.closed();
    if (opener && opener.isConnected) opener.focus();
    else searchBtn.focus();
    opener = null;
  }

  // The recording's extension as the server names its file ("...\1234.WAV" gives ".WAV"), else
  // from its type.
  function extensionOf(res) {
    var disposition = res.headers.get('Content-Disposition') || '';
    var named = /filename="[^"]*?(\.[A-Za-z0-9]{1,5})"/.exec(disposition);
    if (named) return named[1];
    return (res.headers.get('Content-Type') || '').indexOf('mpeg') >= 0 ? '.mp3' : '.wav';
  }

  // The stream names its file after the recorder's own file name, which wins over a link's
  // download name; the file is therefore fetched here and saved under the call's name.
  function downloadRecording(event) {
    var url = player.download.getAttribute('href');
    if (!url || !window.URL || !window.URL.createObjectURL) return; // the link's own download
    event.preventDefault();
    var name = downloadName;
    fetch(url, { credentials: 'same-origin' }).then(function (res) {
      if (res.status === 401) {
        ui.toLoginPage();
        return undefined;
      }
      if (!res.ok) throw new Error(String(res.status));
      var extension = extensionOf(res);
      return res.blob().then(function (blob) {
        var link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name + extension;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function () { URL.revokeObjectURL(link.href); }, 0);
      });
    }).catch(function () {
      showPlayerError(t('downloadError'));
    });
  }

  // Tab and Shift+Tab stay inside the open player.
  function keepFocusInPlayer(event) {
    if (event.key !== 'Tab' || player.overlay.hidden) return;
    var box = player.overlay.querySelector('.player-box');
    var focusable = Array.prototype.filter.call(
      box.querySelectorAll('button, [href], input, select, [tabindex]:not([tabindex="-1"])'),
      function (node) { return !node.disabled && node.offsetParent !== null; });
    if (focusable.length === 0) return;
    var first = focusable[0];
    var last = focusable[focusable.length - 1];
    var inside = box.contains(document.activeElement);
    if (event.shiftKey && (document.activeElement === first || !inside)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (document.activeElement === last || !inside)) {
      event.preventDefault();
      first.focus();
    }
  }

  resultsBody.addEventListener('click', function (event) {
    var button = event.target.closest('button.play-btn');
    if (button && !button.disabled) openCall(button);
  });

  // Ready to play: playback starts the first time only.
  audio.addEventListener('canplay', function () {
    if (!currentPlayingCallId) return;
    setLoading(false);
    if (!startWhenReady) return;
    startWhenReady = false;
    startPlayback();
  });

  // Playback started: the call counts as played, once per load.
  audio.addEventListener('playing', function () {
    if (!currentPlayingCallId || markedPlayed) return;
    markedPlayed = true;
    markPlayed(currentPlayingCallId, currentPlayingTable);
  });

  audio.addEventListener('error', function () {
    if (!currentPlayingCallId) return; // a detached source, not a failed call
    setLoading(false);
    var code = audio.error ? audio.error.code : 0;
    showPlayerError(MEDIA_ERROR_TEXTS[code] || MEDIA_ERROR_OTHER);
    // The audio element does not tell a lost session from a missing file; a small request does,
    // and the shared request helper takes a lost session to the login page.
    requestJSON('GET', '/api/servers').catch(function () {});
    setPlayable(currentPlayingCallId, currentPlayingTable, false);
    forgetLoadedCall();
  });

  audio.addEventListener('ended', function () {
    setLoading(false);
    forgetLoadedCall();
  });

  function followPlayState() {
    player.play.classList.toggle('playing', !audio.paused);
    var label = audio.paused ? t('play') : 'مکث';
    player.play.title = label;
    player.play.setAttribute('aria-label', label);
  }
  audio.addEventListener('play', followPlayState);
  audio.addEventListener('pause', followPlayState);

  function followLength() {
    var length = isFinite(audio.duration) ? audio.duration : 0;
    player.seek.max = String(length);
    player.length.textContent = clock(length);
  }
  audio.addEventListener('loadedmetadata', followLength);
  audio.addEventListener('durationchange', followLength);

  audio.addEventListener('timeupdate', function () {
    player.current.textContent = clock(audio.currentTime);
    if (!seeking) player.seek.value = String(audio.currentTime);
  });

  player.seek.addEventListener('input', function () {
    seeking = true;
    player.current.textContent = clock(Number(player.seek.value));
  });
  player.seek.addEventListener('change', function () {
    seeking = false;
    if (audio.getAttribute('src')) audio.currentTime = Number(player.seek.value);
  });

  player.volume.addEventListener('input', function () {
    audio.volume = Number(player.volume.value);
    audio.muted = false;
  });
  player.mute.addEventListener('click', function () {
    audio.muted = !audio.muted;
  });
  audio.addEventListener('volumechange', function () {
    player.mute.classList.toggle('muted', audio.muted);
  });

  player.play.addEventListener('click', togglePlayback);
  player.close.addEventListener('click', function () { closePlayer(); });
  player.download.addEventListener('click', downloadRecording);
  document.addEventListener('keydown', keepFocusInPlayer);
  player.overlay.addEventListener('click', function (event) {
    if (event.target === player.overlay) closePlayer();
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape' && !player.overlay.hidden) closePlayer();
  });

  // The player's review controls (player.js): speed, skips, shortcuts, next call, waveform.
  var review = typeof ReviewPlayer === 'undefined' ? null : ReviewPlayer.create({
    audio: audio,
    overlay: player.overlay,
    current: function () { return opener; },
    open: openCall
  });

  // ---- start ----

  updateSortIndicators();
  loadServers();
  loadChannels();
  searchAddress.onReturn(function () { showAddress(true); });
  setTimeout(function () {
    pickers.date_from = attachJalaliPicker(document.getElementById('date_from'), document.getElementById('date_from'));
    pickers.date_to = attachJalaliPicker(document.getElementById('date_to'), document.getElementById('date_to'));
    pickers.from = attachTimePicker(document.getElementById('from'));
    pickers.to = attachTimePicker(document.getElementById('to'));
    showAddress(false);
  }, START_DELAY_MS);
})();
