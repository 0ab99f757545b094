// The login page against the real server: the user list, signing in, the server's refusal
// texts, the busy state, and the theme before the first paint.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, useStack, login, submitLogin, screenshot, holdRequests } = require('./harness');

const WRONG_LOGIN_TEXT = 'نام کاربری یا رمز عبور اشتباه است';
const TOO_MANY_TEXT = 'تعداد تلاشها بیش از حد است، لطفاً چند دقیقه دیگر تلاش کنید';
const CONNECTION_ERROR_TEXT = 'خطا در ارتباط با سرور';
const FAILURES_BEFORE_LOCKOUT = 5;
const DARK_BG = 'rgb(15, 17, 23)'; // --bg of the dark theme
const LIGHT_BG = 'rgb(248, 250, 252)'; // --bg of the light theme

const stack = useStack();

async function optionTexts(page) {
  return page.$$eval('#username option', (options) => options.map((o) => ({ value: o.value, text: o.textContent })));
}

// Every request the page's scripts start, noted as they start it (fetch is called within the
// event handler that makes the request).
async function recordFetches(page) {
  await page.addInitScript(() => {
    window.fetched = [];
    const fetchOriginal = window.fetch;
    window.fetch = function (url, ...rest) {
      window.fetched.push(String(url));
      return fetchOriginal.call(this, url, ...rest);
    };
  });
}

async function waitForUserList(page) {
  await page.waitForFunction(() => {
    const first = document.querySelector('#username option');
    return first && first.textContent !== 'در حال بارگذاری کاربران...';
  });
}

test('the login page lists the active accounts with the first one selected', async () => {
  const { context, page, problems } = await stack.newPage();
  await page.goto('/login');
  await waitForUserList(page);
  const options = await optionTexts(page);
  const names = options.map((o) => o.value);
  assert.ok(names.includes('admin') && names.includes('operator'), `users: ${names}`);
  assert.ok(!names.includes('former'), 'an inactive account is not offered');
  assert.ok(options.every((o) => o.value === o.text && o.value !== ''));
  assert.equal(await page.inputValue('#username'), names[0]);
  assert.equal(await page.title(), 'Login — Vakor');
  assert.equal(await page.getAttribute('html', 'dir'), 'rtl');
  assert.equal(await page.getAttribute('#password', 'placeholder'), 'رمز عبور خود را وارد کنید');
  assert.equal(await page.getAttribute('#password', 'autocomplete'), 'current-password');
  assert.equal(await page.isVisible('#loginError'), false);
  assert.equal(await page.isVisible('#loginSpinner'), false);
  await screenshot(page, 'login-light');
  await page.setViewportSize({ width: 390, height: 844 });
  await screenshot(page, 'login-phone-light');
  assert.deepEqual(problems, []);
  await context.close();
});

test('signing in lands on /dashboard, and /login then redirects there', async () => {
  const { context, page, problems } = await stack.newPage();
  await login(page, ACCOUNTS.admin.user, ACCOUNTS.admin.password);
  assert.equal(new URL(page.url()).pathname, '/dashboard');
  await page.goto('/login');
  assert.equal(new URL(page.url()).pathname, '/dashboard');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a wrong password shows the server text, brings the form back and keeps the password', async () => {
  const { context, page } = await stack.newPage();
  await submitLogin(page, ACCOUNTS.admin.user, 'not-the-password');
  await page.locator('#loginError').waitFor({ state: 'visible' });
  assert.equal(await page.textContent('#loginError'), WRONG_LOGIN_TEXT);
  assert.equal(await page.isVisible('#loginForm'), true);
  assert.equal(await page.isEnabled('#loginBtn'), true);
  assert.equal(await page.isVisible('#loginSpinner'), false);
  assert.equal(await page.inputValue('#password'), 'not-the-password');
  assert.equal(new URL(page.url()).pathname, '/login');
  await screenshot(page, 'login-wrong-password');
  // A right password afterwards signs in (and clears the failure count).
  await page.fill('#password', ACCOUNTS.admin.password);
  await Promise.all([page.waitForURL('**/dashboard'), page.click('#loginBtn')]);
  await context.close();
});

test('the sixth attempt after five wrong ones shows the too-many-attempts text, even with the right password', async () => {
  const { context, page } = await stack.newPage();
  const { user, password } = ACCOUNTS.operator;
  for (let attempt = 1; attempt <= FAILURES_BEFORE_LOCKOUT; attempt++) {
    await submitLogin(page, user, `wrong-${attempt}`);
    await page.waitForFunction(() => !document.getElementById('loginForm').hidden);
    assert.equal(await page.textContent('#loginError'), WRONG_LOGIN_TEXT, `attempt ${attempt}`);
  }
  await submitLogin(page, user, password);
  await page.waitForFunction((text) => document.getElementById('loginError').textContent === text, TOO_MANY_TEXT);
  assert.equal(new URL(page.url()).pathname, '/login');
  await screenshot(page, 'login-too-many-attempts');
  await context.close();
});

test('the busy line replaces the form while the login request runs', async () => {
  const { context, page } = await stack.newPage();
  await page.goto('/login');
  const release = await holdRequests(page, '**/api/login');
  await submitLogin(page, ACCOUNTS.admin.user, 'wrong-while-busy');
  await page.locator('#loginSpinner').waitFor({ state: 'visible' });
  assert.equal(await page.isVisible('#loginForm'), false);
  assert.equal(await page.isDisabled('#loginBtn'), true);
  assert.equal(await page.isVisible('#loginError'), false);
  release();
  await page.locator('#loginError').waitFor({ state: 'visible' });
  assert.equal(await page.isVisible('#loginSpinner'), false);
  await context.close();
});

// The page script's handling of answers the demo server does not give on its own.
const USER_LIST_CASES = [
  {
    name: 'a failing user query shows its error after "خطا: "',
    answer: { status: 500, contentType: 'application/json', body: JSON.stringify({ error: 'query users: database is locked' }) },
    expected: 'خطا: query users: database is locked',
  },
  {
    name: 'an error answer without a message shows "نامشخص"',
    answer: { status: 500, contentType: 'application/json', body: '{}' },
    expected: 'خطا: نامشخص',
  },
  {
    name: 'an empty list shows that no user was found',
    answer: { status: 200, contentType: 'application/json', body: JSON.stringify({ users: [] }) },
    expected: 'هیچ کاربری یافت نشد',
  },
  {
    name: 'an answer that is not JSON shows the connection error',
    answer: { status: 200, contentType: 'text/html', body: '<html></html>' },
    expected: CONNECTION_ERROR_TEXT,
  },
  { name: 'a failed request shows the connection error', abort: true, expected: CONNECTION_ERROR_TEXT },
];

for (const c of USER_LIST_CASES) {
  test(`user list: ${c.name}, as the only, empty-valued choice`, async () => {
    const { context, page } = await stack.newPage();
    await page.route('**/api/users', (route) => (c.abort ? route.abort() : route.fulfill(c.answer)));
    await recordFetches(page);
    await page.goto('/login');
    await waitForUserList(page);
    assert.deepEqual(await optionTexts(page), [{ value: '', text: c.expected }]);
    // The empty choice blocks submitting: once the browser has refused the form (or the page's
    // submit handler has run, which would start its request at once), no login request was made.
    await page.evaluate(() => {
      window.submitOutcome = null;
      document.getElementById('username').addEventListener('invalid', () => { window.submitOutcome = 'refused'; });
      document.getElementById('loginForm').addEventListener('submit', () => { window.submitOutcome = 'submitted'; });
    });
    await page.click('#loginBtn');
    await page.waitForFunction(() => window.submitOutcome !== null);
    assert.deepEqual(await page.evaluate(() => window.fetched.filter((url) => url.endsWith('/api/login'))), []);
    assert.equal(await page.isVisible('#loginForm'), true);
    await context.close();
  });
}

const LOGIN_ANSWER_CASES = [
  {
    name: 'a 500 answer with an empty body shows the connection error',
    answer: { status: 500, body: '' },
    expected: CONNECTION_ERROR_TEXT,
  },
  {
    name: 'a refusal without a message shows the wrong-login text',
    answer: { status: 401, contentType: 'application/json', body: '{}' },
    expected: WRONG_LOGIN_TEXT,
  },
  { name: 'a failed request shows the connection error', abort: true, expected: CONNECTION_ERROR_TEXT },
];

for (const c of LOGIN_ANSWER_CASES) {
  test(`login: ${c.name}`, async () => {
    const { context, page } = await stack.newPage();
    await page.route('**/api/login', (route) => (c.abort ? route.abort() : route.fulfill(c.answer)));
    await submitLogin(page, ACCOUNTS.admin.user, ACCOUNTS.admin.password);
    await page.locator('#loginError').waitFor({ state: 'visible' });
    assert.equal(await page.textContent('#loginError'), c.expected);
    assert.equal(await page.isVisible('#loginForm'), true);
    assert.equal(await page.isEnabled('#loginBtn'), true);
    assert.equal(await page.isVisible('#loginSpinner'), false);
    await context.close();
  });
}

test('the stored dark theme is on the login page before its first paint', async () => {
  const { context, page, problems } = await stack.newPage();
  await page.goto('/login');
  await page.evaluate(() => localStorage.setItem('callSearchTheme', 'dark'));
  // Hold the body's scripts: what is on screen meanwhile is what the first paint shows.
  const release = await holdRequests(page, '**/static/js/i18n.js*');
  await page.goto('/login', { waitUntil: 'commit' });
  await page.locator('#loginForm').waitFor({ state: 'attached' });
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.login-container')).display === 'flex');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  assert.equal(await page.$eval('.login-container', (el) => getComputedStyle(el).backgroundColor), DARK_BG);
  assert.equal(await page.$eval('#username option', (el) => el.textContent), 'در حال بارگذاری کاربران...');
  release();
  await waitForUserList(page);
  await screenshot(page, 'login-dark');
  await page.setViewportSize({ width: 390, height: 844 });
  await screenshot(page, 'login-phone-dark');
  assert.deepEqual(problems, []);
  await context.close();
});

test('without a stored theme the login page is light', async () => {
  const { context, page } = await stack.newPage();
  await page.goto('/login');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
  assert.equal(await page.$eval('.login-container', (el) => getComputedStyle(el).backgroundColor), LIGHT_BG);
  await context.close();
});
