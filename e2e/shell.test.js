// The page shell of the twelve pages against the real server: structure and texts of every
// shell page, theme, user chip, logout, the mobile drawer and the refusal of the settings
// pages for a non-administrator.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, useStack, screenshot, holdRequests } = require('./harness');

const SETTINGS_REFUSAL_TEXT = 'دسترسی به تنظیمات محدود است';
const DARK_SURFACE = 'rgb(26, 29, 39)'; // --surface of the dark theme
const LIGHT_SURFACE = 'rgb(255, 255, 255)'; // --surface of the light theme
const DRAWER_BREAKPOINT = 700;

const NAV = [
  ['/dashboard', 'داشبورد'],
  ['/', 'لیست مکالمات'],
  ['/callcenter', 'مرکز تماس'],
  ['/phonebook', 'دفتر تلفن'],
  ['/settings', 'تنظیمات'],
];

const TABS = [
  ['/settings', 'عمومی'],
  ['/settings/recorder', 'سرورهای ضبط'],
  ['/settings/cclayer', 'لایه فیزیکی مرکز تماس'],
  ['/settings/ccformat', 'الگوهای مرکز تماس'],
  ['/settings/ivr', 'IVR'],
  ['/settings/ims', 'نسخه IMS'],
  ['/settings/dbadmin', 'مدیریت دیتابیس'],
  ['/settings/audit', 'گزارش دسترسی'],
];

const SETTINGS_SCRIPTS = (own) => ['i18n.js', 'app.js', 'settings-page.js', own];

const PAGES = [
  { route: '/', title: 'ضبط مکالمات واکور', heading: 'ضبط مکالمات واکور', subtitle: 'جستجو و پخش ضبط مکالمات', active: null,
    scripts: ['jalaali-core.js', 'i18n.js', 'jalali-picker.js', 'time-picker.js', 'search-address.js', 'player.js', 'app.js',
      'export.js'] },
  { route: '/dashboard', title: 'داشبورد — ضبط مکالمات واکور', heading: 'داشبورد', subtitle: 'آمار و نمودار مکالمات', active: '/dashboard',
    scripts: ['jalaali-core.js', 'i18n.js', 'jalali-picker.js', 'app.js', 'dashboard.js'] },
  { route: '/callcenter', title: 'مرکز تماس', heading: 'مرکز تماس', subtitle: 'پیامهای مرکز تماس', active: '/callcenter',
    scripts: ['jalaali-core.js', 'i18n.js', 'jalali-picker.js', 'time-picker.js', 'app.js', 'search-address.js',
      'callcenter.js'] },
  { route: '/phonebook', title: 'دفتر تلفن', heading: 'دفتر تلفن', subtitle: 'مدیریت مخاطبین', active: '/phonebook',
    scripts: ['i18n.js', 'app.js', 'qrcode.min.js', 'phonebook.js'] },
  { route: '/settings', title: 'تنظیمات', heading: 'تنظیمات', subtitle: 'پارامترهای سرور، آرشیو و پروسسها', active: '/settings',
    scripts: SETTINGS_SCRIPTS('settings.js') },
  { route: '/settings/recorder', title: 'تنظیمات — سرورهای ضبط', subtitle: 'سرورهای ضبط، مسیرها و کانالها (OfflineRecordServers)', active: '/settings',
    scripts: SETTINGS_SCRIPTS('recorder.js') },
  { route: '/settings/cclayer', title: 'تنظیمات — لایه فیزیکی مرکز تماس', subtitle: 'پورتهای دریافت اطلاعات مرکز تماس (سریال / TCP)', active: '/settings',
    scripts: SETTINGS_SCRIPTS('cclayer.js') },
  { route: '/settings/ccformat', title: 'تنظیمات — الگوهای مرکز تماس', subtitle: 'الگوهای رمزگشایی پیامهای مرکز تماس (CallCenterFormat)', active: '/settings',
    scripts: SETTINGS_SCRIPTS('ccformat.js') },
  { route: '/settings/ivr', title: 'تنظیمات — IVR', subtitle: 'تماس خروجی خودکار (Auto Outgoing) و اطلاعات شمارهگیری', active: '/settings',
    scripts: SETTINGS_SCRIPTS('ivr.js') },
  { route: '/settings/ims', title: 'تنظیمات — نسخه IMS', subtitle: 'اطلاعات نسخه سیستم IMS (tblIMS_Version)', active: '/settings',
    scripts: SETTINGS_SCRIPTS('ims.js') },
  { route: '/settings/dbadmin', title: 'تنظیمات — مدیریت دیتابیس', subtitle: 'کنسول مدیریت: بازخوانی پروسسها، پاکسازی حافظه نهان، اصلاح مسیرها', active: '/settings',
    scripts: SETTINGS_SCRIPTS('dbadmin.js') },
  { route: '/settings/audit', title: 'تنظیمات — گزارش دسترسی', subtitle: 'پخش، دانلود و خروجی گرفتن از تماسها: چه کسی، کی و از کجا', active: '/settings',
    scripts: ['jalaali-core.js', 'i18n.js', 'jalali-picker.js', 'app.js', 'audit.js'] },
];

const stack = useStack();

async function signedInPage(account = ACCOUNTS.admin, options = {}) {
  return stack.signedInPage(account, options);
}

// Everything about the shell that a test can read at once.
function readShell(page) {
  return page.evaluate(() => {
    const text = (selector) => {
      const el = document.querySelector(selector);
      return el ? el.textContent.trim() : null;
    };
    return {
      lang: document.documentElement.getAttribute('lang'),
      dir: document.documentElement.getAttribute('dir'),
      title: document.title,
      heading: text('.topbar h1'),
      subtitle: text('.topbar .subtitle'),
      brand: [text('.sidebar-brand .brand-logo'), text('.brand-name'), text('.brand-sub')],
      nav: [...document.querySelectorAll('.sidebar-nav a.nav-item')].map((a) => [a.getAttribute('href'), a.textContent.trim(), !!a.querySelector('svg')]),
      activeNav: [...document.querySelectorAll('.sidebar-nav a.nav-item.active')].map((a) => a.getAttribute('href')),
      tabs: [...document.querySelectorAll('.content > .settings-tabs a')].map((a) => [a.getAttribute('href'), a.textContent.trim()]),
      activeTabs: [...document.querySelectorAll('.settings-tabs a.active')].map((a) => a.getAttribute('href')),
      tabsFirstInContent: document.querySelector('.content').firstElementChild === document.querySelector('.settings-tabs'),
      role: text('.user-chip .user-role'),
      themeTitle: document.getElementById('themeToggle').getAttribute('title'),
      themeIcon: !!document.querySelector('#themeToggle svg'),
      logoutTitle: document.getElementById('logoutBtn').getAttribute('title'),
      closeTitle: document.getElementById('closeSidebarBtn').getAttribute('title'),
      order: [...document.querySelectorAll('#sidebarOverlay, #sidebar, .main-content, .topbar, .content')].map((el) => el.id || el.className),
      scripts: [...document.querySelectorAll('script[src]')].map((s) => {
        const url = new URL(s.src);
        return `${url.pathname.split('/').pop()}${url.search}`;
      }),
      scriptsAtEnd: [...document.querySelectorAll('script[src]')].every((s) => s.parentElement === document.body),
    };
  });
}

test('every shell page has its title, heading, subtitle, navigation, tabs and scripts, without console errors', async () => {
  const { context, page, problems } = await signedInPage();
  for (const p of PAGES) {
    await page.goto(p.route);
    assert.equal(new URL(page.url()).pathname, p.route);
    const shell = await readShell(page);
    const where = `page ${p.route}`;
    assert.equal(shell.lang, 'fa', where);
    assert.equal(shell.dir, 'rtl', where);
    assert.equal(shell.title, p.title, where);
    assert.equal(shell.heading, p.heading || p.title, where);
    assert.equal(shell.subtitle, p.subtitle, where);
    assert.deepEqual(shell.brand, ['V', 'Vakor', 'ضبط مکالمات'], where);
    assert.deepEqual(shell.nav, NAV.map(([href, label]) => [href, label, true]), where);
    assert.deepEqual(shell.activeNav, p.active ? [p.active] : [], where);
    if (p.route.startsWith('/settings')) {
      assert.deepEqual(shell.tabs, TABS, where);
      assert.deepEqual(shell.activeTabs, [p.route], where);
      assert.equal(shell.tabsFirstInContent, true, where);
    } else {
      assert.deepEqual(shell.tabs, [], where);
    }
    assert.equal(shell.role, 'کاربر سیستم', where);
    assert.equal(shell.themeTitle, 'تغییر تم', where);
    assert.equal(shell.themeIcon, true, where);
    assert.equal(shell.logoutTitle, 'خروج', where);
    assert.equal(shell.closeTitle, 'بستن', where);
    assert.deepEqual(shell.order, ['sidebarOverlay', 'sidebar', 'main-content', 'topbar', 'content'], where);
    // Each script's address carries the file's content tag as its version.
    assert.deepEqual(shell.scripts.map((s) => s.split('?v=')[0]), p.scripts, where);
    for (const s of shell.scripts) assert.match(s, /\?v=(?!34$)[0-9A-Za-z_-]+$/, where);
    assert.equal(shell.scriptsAtEnd, true, where);
    await page.waitForLoadState('networkidle');
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('the user chip shows the nickname, and its first letter in the avatar', async () => {
  const { context, page } = await signedInPage();
  assert.equal(await page.getAttribute('#userInfoBar', 'data-user'), 'admin');
  assert.equal(await page.textContent('#userName'), 'admin');
  assert.equal(await page.textContent('#userAvatar'), 'a');
  await context.close();
});

// The chip script on nicknames the demo accounts do not have: the served page with another
// data-user value, under the server's own headers (its Content-Security-Policy included).
const NICKNAME_CASES = [
  { nickname: '  زهرا رضایی', avatar: 'ز', name: '  زهرا رضایی' },
  { nickname: ' \t x', avatar: 'x', name: ' \t x' },
  { nickname: '   ', avatar: '', name: '   ' },
  { nickname: '', avatar: '', name: '' },
  { nickname: '<b>bold</b>', avatar: '<', name: '<b>bold</b>' },
];

for (const c of NICKNAME_CASES) {
  test(`the avatar of the nickname ${JSON.stringify(c.nickname)} is ${JSON.stringify(c.avatar)}`, async () => {
    const { context, page, problems } = await signedInPage();
    await page.route('**/phonebook', async (route) => {
      const response = await route.fetch();
      const body = (await response.text()).replace('data-user="admin"', `data-user="${c.nickname.replace(/</g, '&lt;').replace(/>/g, '&gt;')}"`);
      await route.fulfill({ response, body });
    });
    await page.goto('/phonebook');
    assert.equal(await page.textContent('#userAvatar'), c.avatar);
    assert.equal(await page.textContent('#userName'), c.name);
    assert.equal(await page.locator('#userName b').count(), 0, 'the nickname is text, not markup');
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('the dark theme survives to the next page and is there before the next page paints', async () => {
  const { context, page } = await signedInPage();
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
  assert.equal(await page.$eval('.topbar', (el) => getComputedStyle(el).backgroundColor), LIGHT_SURFACE);
  await screenshot(page, 'shell-light');
  await page.click('#themeToggle');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  assert.equal(await page.evaluate(() => localStorage.getItem('callSearchTheme')), 'dark');
  assert.equal(await page.$eval('.topbar', (el) => getComputedStyle(el).backgroundColor), DARK_SURFACE);
  await screenshot(page, 'shell-dark');

  // Hold app.js: the page as painted before the shell script ran is already dark.
  const release = await holdRequests(page, '**/static/js/app.js*');
  await page.goto('/settings/recorder', { waitUntil: 'commit' });
  await page.locator('.content').waitFor({ state: 'attached' });
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.sidebar')).position === 'fixed');
  assert.equal(await page.$eval('.topbar', (el) => getComputedStyle(el).backgroundColor), DARK_SURFACE);
  release();
  await page.waitForFunction(() => !!document.querySelector('#themeToggle svg'));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  await screenshot(page, 'shell-settings-dark');

  // And back to light, which the next page keeps too.
  await page.click('#themeToggle');
  assert.equal(await page.evaluate(() => localStorage.getItem('callSearchTheme')), 'light');
  await page.goto('/callcenter');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
  await context.close();
});

async function layout(page) {
  return page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: Math.round(r.left), right: Math.round(r.right), width: Math.round(r.width) };
    };
    const sidebar = document.getElementById('sidebar');
    return {
      viewport: window.innerWidth,
      sidebarPosition: getComputedStyle(sidebar).position,
      sidebarBox: box(sidebar),
      mainMargin: parseFloat(getComputedStyle(document.querySelector('.main-content')).marginRight),
    };
  });
}

test(`at ${DRAWER_BREAKPOINT + 1} px the sidebar is fixed at the right edge and the menu button is hidden`, async () => {
  const { context, page } = await signedInPage(ACCOUNTS.admin, { viewport: { width: DRAWER_BREAKPOINT + 1, height: 800 } });
  const l = await layout(page);
  assert.equal(l.sidebarPosition, 'fixed');
  assert.equal(l.sidebarBox.right, l.viewport);
  assert.equal(l.sidebarBox.width, 260); // at most 900 px wide
  assert.equal(l.mainMargin, l.sidebarBox.width);
  assert.equal(await page.isVisible('#sidebar'), true);
  assert.equal(await page.isVisible('#hamburgerBtn'), false);
  assert.equal(await page.isVisible('#closeSidebarBtn'), false);
  assert.equal(await page.isVisible('#sidebarOverlay'), false);
  await screenshot(page, 'shell-701');
  await context.close();
});

test(`at ${DRAWER_BREAKPOINT} px the sidebar is a drawer that the menu button opens and the overlay and close button close`, async () => {
  const { context, page } = await signedInPage(ACCOUNTS.admin, { viewport: { width: DRAWER_BREAKPOINT, height: 800 } });
  const closed = await layout(page);
  assert.equal(await page.isVisible('#sidebar'), false);
  assert.ok(closed.sidebarBox.left >= closed.viewport, 'the closed drawer is off the screen');
  assert.equal(closed.mainMargin, 0);
  assert.equal(await page.isVisible('#hamburgerBtn'), true);
  assert.equal(await page.isVisible('#sidebarOverlay'), false);

  await page.click('#hamburgerBtn');
  await page.waitForFunction(() => document.getElementById('sidebar').getBoundingClientRect().right <= window.innerWidth + 0.5);
  const open = await layout(page);
  assert.equal(await page.isVisible('#sidebar'), true);
  assert.equal(open.sidebarBox.width, 320); // 85 % of 700, at most 320
  assert.equal(await page.isVisible('#sidebarOverlay'), true);
  assert.equal(await page.isVisible('#closeSidebarBtn'), true);
  await screenshot(page, 'shell-700-drawer');

  await page.click('#sidebarOverlay', { position: { x: 40, y: 400 } });
  await page.locator('#sidebar').waitFor({ state: 'hidden' });
  assert.equal(await page.isVisible('#sidebarOverlay'), false);

  await page.click('#hamburgerBtn');
  await page.locator('#sidebar').waitFor({ state: 'visible' });
  await page.click('#closeSidebarBtn');
  await page.locator('#sidebar').waitFor({ state: 'hidden' });
  await context.close();
});

test('on a phone the drawer takes the whole width', async () => {
  const { context, page } = await signedInPage(ACCOUNTS.admin, { viewport: { width: 390, height: 844 } });
  await screenshot(page, 'shell-phone');
  await page.click('#hamburgerBtn');
  await page.waitForFunction(() => document.getElementById('sidebar').getBoundingClientRect().left <= 0.5);
  const l = await layout(page);
  assert.equal(l.sidebarBox.width, 390);
  await screenshot(page, 'shell-phone-drawer');
  await page.goto('/settings/ims');
  await page.evaluate(() => localStorage.setItem('callSearchTheme', 'dark'));
  await page.reload();
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  assert.equal(await page.$eval('.topbar', (el) => getComputedStyle(el).backgroundColor), DARK_SURFACE);
  await screenshot(page, 'shell-phone-settings-dark');
  await context.close();
});

test('logout ends on /login, and / then redirects to /login', async () => {
  const { context, page, problems } = await signedInPage(ACCOUNTS.admin, { fresh: true });
  await Promise.all([page.waitForURL('**/login'), page.click('#logoutBtn')]);
  await page.goto('/');
  assert.equal(new URL(page.url()).pathname, '/login');
  await page.goto('/settings/ivr');
  assert.equal(new URL(page.url()).pathname, '/login');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed logout request still goes to /login, which sends the still signed-in user on', async () => {
  const { context, page } = await signedInPage(ACCOUNTS.admin, { fresh: true });
  await page.goto('/phonebook');
  await page.route('**/api/logout', (route) => route.abort());
  const toLogin = page.waitForRequest((request) => request.isNavigationRequest() && new URL(request.url()).pathname === '/login');
  await page.click('#logoutBtn');
  await toLogin;
  // The cookie was not cleared, so the login page redirects to the dashboard.
  await page.waitForURL('**/dashboard');
  await context.close();
});

test('a non-administrator sees the settings link and gets the refusal text when following it', async () => {
  const { context, page } = await signedInPage(ACCOUNTS.operator);
  assert.equal(await page.isVisible('.sidebar-nav a[href="/settings"]'), true);
  assert.equal(await page.textContent('#userAvatar'), 'o');
  const [response] = await Promise.all([page.waitForResponse('**/settings'), page.click('.sidebar-nav a[href="/settings"]')]);
  assert.equal(response.status(), 403);
  assert.equal((await page.textContent('body')).trim(), SETTINGS_REFUSAL_TEXT);
  await context.close();
});

// The shared texts script, as every page loads it.
const FARSI_DIGIT_CASES = [
  ['2024-03-05', '۲۰۲۴-۰۳-۰۵'],
  [1234567890, '۱۲۳۴۵۶۷۸۹۰'],
  ['12:05 ساعت', '۱۲:۰۵ ساعت'],
  ['بدون رقم', 'بدون رقم'],
  ['', ''],
  [null, ''],
];

const CALL_TYPE_CASES = [
  ['Incoming_Call', 'ورودی'],
  ['Outgoing', 'خروجی'],
  ['Missed_Call', 'بیپاسخ'],
  ['Incoming_Missed_Call', 'ورودی بیپاسخ'],
  ['outgoing_missed', 'خروجی بیپاسخ'],
  ['  Voice_Call  ', 'گفتگو'],
  ['Fax_Call', 'fax'],
  ['', ''],
  [null, ''],
];

test('toFarsiNum, translateCallType and t give the texts of the shared table', async () => {
  const { context, page } = await signedInPage();
  const result = await page.evaluate(({ digits, types }) => ({
    keys: Object.keys(lang).length,
    digits: digits.map(([value]) => toFarsiNum(value)),
    types: types.map(([value]) => translateCallType(value)),
    title: t('title'),
    missing: t('noSuchKey'),
    inherited: t('constructor'),
  }), { digits: FARSI_DIGIT_CASES, types: CALL_TYPE_CASES });
  assert.equal(result.keys, 64);
  assert.deepEqual(result.digits, FARSI_DIGIT_CASES.map(([, expected]) => expected));
  assert.deepEqual(result.types, CALL_TYPE_CASES.map(([, expected]) => expected));
  assert.equal(result.title, 'جستجوی تماس');
  assert.equal(result.missing, 'noSuchKey');
  assert.equal(result.inherited, 'constructor');
  await context.close();
});

test('applyLang writes the calls form labels, placeholders, buttons, options and headings, keeping sort icons', async () => {
  const { context, page } = await signedInPage();
  // A page without the calls form, so the form built here is the only one.
  await page.goto('/dashboard');
  const result = await page.evaluate(() => {
    const ids = ['phone', 'date_from', 'date_to', 'from', 'to', 'type', 'server', 'min_duration', 'max_duration'];
    const form = document.createElement('form');
    form.id = 'searchForm';
    for (const id of ids) {
      const label = document.createElement('label');
      label.htmlFor = id;
      label.textContent = '?';
      const control = document.createElement(id === 'type' || id === 'server' ? 'select' : 'input');
      control.id = id;
      if (id === 'type') {
        for (const value of ['', 'incoming', 'outgoing', 'missed', 'incoming_missed', 'outgoing_missed', 'voice']) {
          control.appendChild(new Option('?', value));
        }
      }
      form.append(label, control);
    }
    const search = document.createElement('button');
    search.type = 'submit';
    const clear = document.createElement('button');
    clear.type = 'button';
    clear.id = 'clearBtn';
    form.append(search, clear);
    const table = document.createElement('table');
    table.id = 'resultsTable';
    const headRow = table.createTHead().insertRow();
    for (let i = 0; i < 11; i++) {
      const th = document.createElement('th');
      th.textContent = '?';
      if (i >= 1 && i <= 3) {
        th.dataset.col = ['date', 'time', 'duration'][i - 1];
        const icon = document.createElement('span');
        icon.className = 'sort-icon';
        icon.textContent = '⇅';
        th.appendChild(icon);
      }
      headRow.appendChild(th);
    }
    const row = table.createTBody().insertRow();
    row.className = 'empty-row';
    row.insertCell().textContent = '?';
    const content = document.querySelector('.content');
    content.append(form, table);
    document.documentElement.removeAttribute('dir');
    applyLang();
    return {
      dir: document.documentElement.getAttribute('dir'),
      labels: ids.map((id) => form.querySelector(`label[for="${id}"]`).textContent),
      placeholders: ['phone', 'min_duration', 'max_duration'].map((id) => document.getElementById(id).placeholder),
      buttons: [search.textContent, clear.textContent],
      options: [...document.getElementById('type').options].map((o) => [o.value, o.textContent]),
      headings: [...table.tHead.rows[0].cells].map((th) => th.textContent),
      sortIcons: [...table.querySelectorAll('th[data-col] > .sort-icon')].length,
      empty: row.cells[0].textContent,
    };
  });
  assert.equal(result.dir, 'rtl');
  assert.deepEqual(result.labels, ['شماره تلفن', 'از تاریخ', 'تا تاریخ', 'از ساعت', 'تا ساعت', 'نوع تماس', 'سرور',
    'حداقل مدت (ثانیه)', 'حداکثر مدت (ثانیه)']);
  assert.deepEqual(result.placeholders, ['مثال: ۰۹۱۲۱۴۱۷۱۰۰', 'مثال: ۳۰', 'مثال: ۱۲۰']);
  assert.deepEqual(result.buttons, ['جستجو', 'پاکسازی']);
  assert.deepEqual(result.options, [['', 'همه'], ['incoming', 'ورودی'], ['outgoing', 'خروجی'], ['missed', 'بیپاسخ'],
    ['incoming_missed', 'ورودی بیپاسخ'], ['outgoing_missed', 'خروجی بیپاسخ'], ['voice', 'گفتگو']]);
  assert.deepEqual(result.headings, ['#', 'تاریخ ⇅', 'ساعت ⇅', 'مدت ⇅', 'شماره تماس', 'شناسه تماسگیرنده', 'نوع تماس',
    'نام کانال', 'نام', 'پخش شده', 'پخش']);
  assert.equal(result.sortIcons, 3);
  assert.equal(result.empty, 'معیارهای جستجو را وارد کنید و جستجو را بزنید');
  await context.close();
});
