// Shared page script. Its first part runs the page shell on every page (theme, logout, user
// chip, texts, mobile drawer); the part after the calls-page marker runs on the calls page only.
'use strict';

(function () {
  var THEME_STORAGE_KEY = 'callSearchTheme';
  var SVG_NS = 'http://www.w3.org/2000/svg';

  // The one request helper of this script. Resolves to {ok, status, data}, where data is the
  // parsed JSON answer or null when the answer is not JSON; rejects only when no answer came.
  function requestJSON(method, url, body) {
    var options = { method: method, credentials: 'same-origin', headers: { Accept: 'application/json' } };
    if (body !== undefined) {
      options.headers['Content-Type'] = 'application/json';
      options.body = JSON.stringify(body);
    }
    return fetch(url, options).then(function (res) {
      return res.text().then(function (text) {
        var data = null;
        try {
          data = text ? JSON.parse(text) : null;
        } catch (e) {
          data = null;
        }
        return { ok: res.ok, status: res.status, data: data };
      });
    });
  }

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

  function initDrawer() {
    if (hamburger) hamburger.addEventListener('click', openDrawer);
    var close = document.getElementById('closeSidebarBtn');
    if (close) close.addEventListener('click', closeDrawer);
    if (overlay) overlay.addEventListener('click', closeDrawer);
  }

  // ---- shell, in order ----

  initTheme();
  initLogout();
  initUserChip();
  if (typeof applyLang === 'function') applyLang();
  initDrawer();

  // ---- calls page ----
  // Everything below runs only on the calls page, the one page with the search form.
  if (!document.getElementById('searchForm')) {
    return; // not the calls page
  }
})();
