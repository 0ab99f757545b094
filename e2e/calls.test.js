// The calls page on the demo data: the newest calls with the count line, endless scrolling, a
// search with a Jalali date range and a time range picked in the pickers, sorting, the pickers'
// "today", the shortened channel name, the disabled play button of a zero-length call, and the
// look of the page in both themes and at phone size.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const jalaali = require('jalaali-js');
const { ACCOUNTS, useStack, screenshot, settledCountLine } = require('./harness');

const PER_PAGE = 100;
const PHONE = { width: 390, height: 844 };
const DARK_SURFACE = 'rgb(26, 29, 39)'; // --surface of the dark theme
const LIGHT_SURFACE = 'rgb(255, 255, 255)'; // --surface of the light theme

const stack = useStack();

function fa(value) {
  return String(value).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

async function callsPage(options = {}) {
  return stack.signedInPage(ACCOUNTS.admin, { ...options, path: '/' });
}

// The theme as the page shows it: the attribute the style sheet keys on, the stored choice and
// the colour the top bar is painted in.
function theme(page) {
  return page.evaluate(() => ({
    attribute: document.documentElement.getAttribute('data-theme'),
    stored: localStorage.getItem('callSearchTheme'),
    surface: getComputedStyle(document.querySelector('.topbar')).backgroundColor,
  }));
}

// Rows of calls shown (message rows excluded).
function callRows(page) {
  return page.locator('#resultsBody tr:not(.empty-row):not(.loading-row)');
}

async function waitForRows(page, count) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('#resultsBody tr:not(.empty-row):not(.loading-row)').length === n, count);
}

// The last answer of an API call made by the page.
function waitForAnswer(page, path) {
  return page.waitForResponse((res) => new URL(res.url()).pathname === path);
}

async function api(page, method, path, body) {
  const res = method === 'GET' ? await page.request.get(path) : await page.request.post(path, { data: body });
  assert.equal(res.status(), 200, `${method} ${path}`);
  return res.json();
}

async function rowTexts(page, column) {
  return page.$$eval(`#resultsBody tr:not(.empty-row):not(.loading-row) td:nth-child(${column})`,
    (cells) => cells.map((c) => c.textContent));
}

// The Persian date and time text the page shows for a record.
function shownDateTime(call) {
  const [date, time] = call.call_datetime_jalali.split(' ');
  return { date: fa(date), time: fa(time) };
}

test('the page opens with the newest 100 calls numbered from ۱ and the count line', async () => {
  const { context, page, problems } = await callsPage();
  await waitForRows(page, PER_PAGE);
  const latest = await api(page, 'GET', '/api/latest?page=1&per_page=100');
  const numbers = await rowTexts(page, 1);
  assert.equal(numbers[0], '۱');
  assert.equal(numbers[99], '۱۰۰');
  assert.equal(await page.textContent('#resultCount'), '۱۰۰ تماس');
  const dates = await rowTexts(page, 2);
  const times = await rowTexts(page, 3);
  latest.calls.forEach((call, i) => {
    assert.equal(dates[i], shownDateTime(call).date);
    assert.equal(times[i], shownDateTime(call).time);
  });
  assert.equal(await page.textContent('#resultsTable th[data-col="date"] .sort-icon'), '▼');
  assert.deepEqual(problems, []);
  await context.close();
});

test('scrolling to the end of the list loads the next 100', async () => {
  const { context, page, problems } = await callsPage();
  await waitForRows(page, PER_PAGE);
  const next = waitForAnswer(page, '/api/latest');
  await page.locator('#scrollSentinel').scrollIntoViewIfNeeded();
  assert.equal(new URL((await next).url()).searchParams.get('page'), '2');
  await waitForRows(page, 2 * PER_PAGE);
  const numbers = await rowTexts(page, 1);
  assert.equal(numbers[100], '۱۰۱');
  assert.equal(numbers[199], '۲۰۰');
  assert.equal(await page.locator('#resultsBody tr.loading-row').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('after a search, scrolling asks the server for the next page and the count line keeps the total', async () => {
  const { context, page, problems } = await callsPage();
  await waitForRows(page, PER_PAGE);
  await page.click('#searchBtn');
  const { total } = await api(page, 'POST', '/api/search', { count_only: true });
  assert.ok(total > 2 * PER_PAGE, `the demo holds more than two pages (${total})`);
  await waitForRows(page, PER_PAGE);
  assert.equal(await settledCountLine(page), `${fa(PER_PAGE)} از ${fa(total)} تماس`);

  const next = waitForAnswer(page, '/api/search');
  await page.locator('#scrollSentinel').scrollIntoViewIfNeeded();
  const sent = (await next).request().postDataJSON();
  assert.equal(sent.page, 2);
  assert.equal(sent.per_page, PER_PAGE);
  await waitForRows(page, 2 * PER_PAGE);
  assert.equal((await rowTexts(page, 1))[199], '۲۰۰');
  assert.equal(await settledCountLine(page), `${fa(2 * PER_PAGE)} از ${fa(total)} تماس`);

  // A search without matches.
  await page.fill('#phone', 'no-such-number');
  await page.click('#searchBtn');
  await page.waitForFunction(() => document.querySelector('#resultsBody tr.empty-row'));
  assert.equal(await page.textContent('#resultsBody'), 'تماسی با این معیارها یافت نشد');
  assert.equal(await page.textContent('#resultCount'), '۰ تماس');
  assert.deepEqual(problems, []);
  await context.close();
});

// Opens a date picker and walks it month by month from the month it shows to the target.
async function pickJalaliDate(page, field, j) {
  await page.click(`#${field}_display`);
  const popup = page.locator('.picker-popup');
  await popup.waitFor();
  const shown = await page.evaluate(() => {
    const title = document.querySelector('.picker-popup .picker-title').textContent;
    return title;
  });
  const monthNames = ['فروردین', 'اردیبهشت', 'خرداد', 'تیر', 'مرداد', 'شهریور', 'مهر', 'آبان', 'آذر', 'دی', 'بهمن', 'اسفند'];
  const [name, year] = shown.split(' ');
  const shownYear = Number(year.replace(/[۰-۹]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'.indexOf(d)));
  let steps = (j.jy - shownYear) * 12 + (j.jm - (monthNames.indexOf(name) + 1));
  while (steps !== 0) {
    await popup.locator(steps > 0 ? 'button[aria-label="ماه بعد"]' : 'button[aria-label="ماه قبل"]').click();
    steps += steps > 0 ? -1 : 1;
  }
  assert.equal(await popup.locator('.picker-title').textContent(), `${monthNames[j.jm - 1]} ${fa(j.jy)}`);
  await popup.locator(`.picker-day[data-day="${j.jd}"]`).click();
  await popup.waitFor({ state: 'detached' });
}

async function pickTime(page, field, hour, minute) {
  await page.click(`#${field}_display`);
  const popup = page.locator('.picker-popup');
  await popup.waitFor();
  const selects = popup.locator('select');
  await selects.nth(0).selectOption(String(hour));
  await selects.nth(1).selectOption(String(minute));
  await popup.locator('button', { hasText: 'تایید' }).click();
  await popup.waitFor({ state: 'detached' });
}

// Each search here has filters of its own, so the server has no total kept for it.
test('a search shows its rows while its total is counted, then the total; a failed count leaves the rows', async () => {
  const { context, page, problems } = await callsPage();
  await waitForRows(page, PER_PAGE);
  let releaseCount;
  const countHeld = new Promise((resolve) => { releaseCount = resolve; });
  let failCount = false;
  await page.route('**/api/search', async (route) => {
    if (!route.request().postDataJSON().count_only) return route.continue();
    if (failCount) return route.fulfill({ status: 500, contentType: 'application/json', body: '{"error":"x"}' });
    await countHeld;
    return route.continue();
  });

  await page.fill('#min_duration', '3');
  const answer = waitForAnswer(page, '/api/search');
  await page.click('#searchBtn');
  const first = await answer;
  assert.equal(first.request().postDataJSON().defer_total, true);
  assert.equal((await first.json()).total_pending, true);
  await waitForRows(page, PER_PAGE);
  assert.equal(await page.textContent('#resultCount'), `${fa(PER_PAGE)} تماس — در حال شمارش…`);
  assert.equal(await page.textContent('#searchBtn'), 'جستجو');
  releaseCount();
  const { total } = await api(page, 'POST', '/api/search', { min_duration: '3', count_only: true });
  assert.ok(total > PER_PAGE, `more than a page lasts 3 s or longer (${total})`);
  assert.equal(await settledCountLine(page), `${fa(PER_PAGE)} از ${fa(total)} تماس`);

  failCount = true;
  await page.fill('#min_duration', '4');
  await page.click('#searchBtn');
  await page.waitForFunction(() => !document.querySelector('#searchBtn').disabled);
  await waitForRows(page, PER_PAGE);
  assert.equal(await settledCountLine(page), `${fa(PER_PAGE)} تماس`);
  assert.deepEqual(problems.filter((p) => !p.includes('500')), []);
  await context.close();
});

test('a search with a Jalali date range and a time range picked in the pickers', async () => {
  const { context, page, problems } = await callsPage();
  await waitForRows(page, PER_PAGE);
  // A day of the demo with calls: the one of the 40th newest call.
  const newest = await api(page, 'POST', '/api/search', { per_page: 40 });
  const day = newest.calls[39].call_datetime.slice(0, 10);
  const [gy, gm, gd] = day.split('-').map(Number);
  const j = jalaali.toJalaali(gy, gm, gd);
  const filters = { date_from: day, date_to: day, from: '08:00', to: '17:59' };
  const expected = await api(page, 'POST', '/api/search', { ...filters, per_page: 500 });

  await pickJalaliDate(page, 'date_from', j);
  await pickJalaliDate(page, 'date_to', j);
  await pickTime(page, 'from', 8, 0);
  await pickTime(page, 'to', 17, 59);
  assert.equal(await page.inputValue('#date_from'), day);
  assert.equal(await page.inputValue('#date_to'), day);
  assert.equal(await page.inputValue('#date_from_display'), fa(`${j.jy}/${pad2(j.jm)}/${pad2(j.jd)}`));
  assert.equal(await page.inputValue('#from'), '08:00');
  assert.equal(await page.inputValue('#to_display'), '۱۷:۵۹');

  const answer = waitForAnswer(page, '/api/search');
  await page.click('#searchBtn');
  const sent = (await answer).request().postDataJSON();
  assert.deepEqual({ date_from: sent.date_from, date_to: sent.date_to, from: sent.from, to: sent.to }, filters);
  assert.equal(sent.page, 1);
  assert.equal(sent.per_page, PER_PAGE);

  const total = expected.total;
  assert.ok(total > 0, 'the chosen day has calls between 08:00 and 17:59');
  const shown = Math.min(total, PER_PAGE);
  await waitForRows(page, shown);
  assert.equal(await settledCountLine(page),
    total > PER_PAGE ? `${fa(PER_PAGE)} از ${fa(total)} تماس` : `${fa(total)} تماس`);
  const dates = await rowTexts(page, 2);
  const times = await rowTexts(page, 3);
  expected.calls.slice(0, shown).forEach((call, i) => {
    assert.equal(dates[i], shownDateTime(call).date);
    assert.equal(times[i], shownDateTime(call).time);
  });
  assert.ok(times.every((time) => time >= '۰۸:۰۰:۰۰' && time <= '۱۷:۵۹:۵۹'), times.join(' '));
  assert.equal(await page.textContent('#searchBtn'), 'جستجو');
  assert.deepEqual(problems, []);
  await context.close();
});

test('sorting: "ساعت" after "تاریخ" sorts by date again, and "تاریخ" twice gives ascending order', async () => {
  const { context, page, problems } = await callsPage();
  await waitForRows(page, PER_PAGE);
  const ascending = await api(page, 'POST', '/api/search', { sort_by: 'date', sort_order: 'asc' });
  const descending = await api(page, 'POST', '/api/search', { sort_by: 'date', sort_order: 'desc' });

  const clickHeader = async (col) => {
    const answer = waitForAnswer(page, '/api/search');
    await page.click(`#resultsTable th[data-col="${col}"]`);
    const sent = (await answer).request().postDataJSON();
    await page.waitForFunction(() => !document.querySelector('#searchBtn').disabled);
    return sent;
  };
  let sent = await clickHeader('time');
  assert.equal(sent.sort_by, 'time');
  assert.equal(sent.sort_order, 'desc');
  assert.equal((await rowTexts(page, 2))[0], shownDateTime(descending.calls[0]).date);
  assert.equal(await page.textContent('#resultsTable th[data-col="time"] .sort-icon'), '▼');
  assert.equal(await page.textContent('#resultsTable th[data-col="date"] .sort-icon'), '⇅');

  sent = await clickHeader('date');
  assert.equal(sent.sort_order, 'desc');
  sent = await clickHeader('date');
  assert.equal(sent.sort_by, 'date');
  assert.equal(sent.sort_order, 'asc');
  await waitForRows(page, PER_PAGE);
  const dates = await rowTexts(page, 2);
  const times = await rowTexts(page, 3);
  ascending.calls.forEach((call, i) => {
    assert.equal(dates[i], shownDateTime(call).date);
    assert.equal(times[i], shownDateTime(call).time);
  });
  assert.equal(await page.textContent('#resultsTable th[data-col="date"] .sort-icon'), '▲');
  assert.equal(await settledCountLine(page), `${fa(PER_PAGE)} از ${fa(ascending.total)} تماس`);
  assert.deepEqual(problems, []);
  await context.close();
});

test('"امروز" in the from-date sets both dates; in the to-date only the to-date', async () => {
  const { context, page, problems } = await callsPage();
  await waitForRows(page, PER_PAGE);
  const today = await page.evaluate(() => {
    const now = new Date();
    const pad = (n) => String(n).padStart(2, '0');
    return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  });
  const [gy, gm, gd] = today.split('-').map(Number);
  const j = jalaali.toJalaali(gy, gm, gd);
  const shownToday = fa(`${j.jy}/${pad2(j.jm)}/${pad2(j.jd)}`);

  await page.click('#date_from_display');
  await page.locator('.picker-popup button', { hasText: 'امروز' }).click();
  assert.equal(await page.inputValue('#date_from'), today);
  assert.equal(await page.inputValue('#date_to'), today);
  assert.equal(await page.inputValue('#date_from_display'), shownToday);
  assert.equal(await page.inputValue('#date_to_display'), shownToday);

  await page.click('#clearBtn');
  assert.equal(await page.inputValue('#date_to_display'), '');
  assert.equal(await page.textContent('#resultsBody'), 'معیارهای جستجو را وارد کنید و جستجو را بزنید');
  assert.equal(await page.textContent('#resultCount'), '');
  await page.click('#date_to_display');
  await page.locator('.picker-popup button', { hasText: 'امروز' }).click();
  assert.equal(await page.inputValue('#date_to'), today);
  assert.equal(await page.inputValue('#date_from'), '');
  assert.equal(await page.inputValue('#date_from_display'), '');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the date picker shows the month of its value and steps through months and years', async () => {
  const { context, page, problems } = await callsPage();
  await page.waitForSelector('#date_from_display');
  await page.evaluate(() => { document.getElementById('date_from').value = '2024-01-01'; });
  await page.click('#date_from_display');
  const popup = page.locator('.picker-popup');
  assert.equal(await popup.locator('.picker-title').textContent(), 'دی ۱۴۰۲');
  assert.equal(await popup.locator('.picker-day.selected').textContent(), '۱۱');
  for (let i = 0; i < 3; i++) await popup.locator('button[aria-label="ماه بعد"]').click();
  assert.equal(await popup.locator('.picker-title').textContent(), 'فروردین ۱۴۰۳');
  // Farvardin 1403 starts on a Wednesday: four blanks before day 1.
  assert.equal(await popup.locator('.picker-blank').count(), 4);
  await popup.locator('button[aria-label="ماه قبل"]').click();
  assert.equal(await popup.locator('.picker-title').textContent(), 'اسفند ۱۴۰۲');
  assert.equal(await popup.locator('.picker-day').count(), 29);
  await popup.locator('button[aria-label="سال بعد"]').click();
  assert.equal(await popup.locator('.picker-title').textContent(), 'اسفند ۱۴۰۳');
  assert.equal(await popup.locator('.picker-day').count(), 30);
  await screenshot(page, 'calls-date-picker');
  // Navigation does not change the value; an outside click closes without changes.
  await page.click('.topbar h1');
  await popup.waitFor({ state: 'detached' });
  assert.equal(await page.inputValue('#date_from'), '2024-01-01');

  await page.click('#date_from_display');
  for (let i = 0; i < 3; i++) await popup.locator('button[aria-label="ماه بعد"]').click();
  await popup.locator('.picker-day[data-day="1"]').click();
  assert.equal(await page.inputValue('#date_from'), '2024-03-20');
  assert.equal(await page.inputValue('#date_from_display'), '۱۴۰۳/۰۱/۰۱');

  // The time picker opens an empty field at its previous choice.
  await pickTime(page, 'from', 8, 30);
  await page.click('#clearBtn');
  assert.equal(await page.inputValue('#from'), '');
  await page.click('#from_display');
  assert.equal(await popup.locator('select').nth(0).inputValue(), '8');
  assert.equal(await popup.locator('select').nth(1).inputValue(), '30');
  await popup.locator('select').nth(0).selectOption('7');
  await popup.locator('select').nth(1).selectOption('5');
  await popup.locator('button', { hasText: 'تایید' }).click();
  assert.equal(await page.inputValue('#from'), '07:05');
  assert.equal(await page.inputValue('#from_display'), '۰۷:۰۵');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a 40-character channel name is shortened; a zero-length call has a disabled play button', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const longName = 'کانال' + 'ا'.repeat(30) + 'پایان'; // 40 characters
  assert.equal(Array.from(longName).length, 40);
  // The first page of the newest calls, with the first call's channel renamed and the second
  // call's length set to zero, as a recorder might hold them.
  await page.route('**/api/latest?page=1&*', async (route) => {
    const response = await route.fetch();
    const json = await response.json();
    json.calls[0].channel_name = longName;
    json.calls[1].duration_sec = 0;
    json.calls[1].duration_fmt = '0 ثانیه';
    await route.fulfill({ response, json });
  });
  const checks = [];
  page.on('request', (req) => {
    if (new URL(req.url()).pathname === '/api/audio/check') checks.push(req.postDataJSON());
  });
  const checked = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/check');
  await page.goto('/');
  await waitForRows(page, PER_PAGE);
  await checked;
  const channel = page.locator('#resultsBody tr').nth(0).locator('td').nth(7);
  assert.equal(await channel.textContent(), Array.from(longName).slice(0, 20).join('') + '…' + Array.from(longName).slice(-10).join(''));
  assert.equal(await channel.getAttribute('title'), longName);
  const zeroButton = page.locator('#resultsBody tr').nth(1).locator('button.play-btn');
  assert.equal(await zeroButton.isDisabled(), true);
  const zeroId = await zeroButton.getAttribute('data-call-id');
  assert.ok(checks.length > 0);
  assert.ok(checks.every((body) => body.items.every((item) => item.call_id !== zeroId)),
    'a zero-length call is not sent to the availability check');

  // The demo's own zero-length calls, found by a search.
  await page.fill('#max_duration', '0');
  await page.click('#searchBtn');
  await page.waitForFunction(() => !document.querySelector('#searchBtn').disabled);
  const buttons = page.locator('#resultsBody button.play-btn');
  const count = await buttons.count();
  assert.ok(count > 0, 'the demo holds zero-length calls');
  for (let i = 0; i < count; i++) assert.equal(await buttons.nth(i).isDisabled(), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the calls page in both themes and at phone size', async () => {
  const { context, page, problems } = await callsPage({ viewport: { width: 1366, height: 850 } });
  await waitForRows(page, PER_PAGE);
  await page.waitForTimeout(300);
  assert.deepEqual(await theme(page), { attribute: 'light', stored: null, surface: LIGHT_SURFACE });
  await screenshot(page, 'calls-light');
  await page.click('#themeToggle');
  assert.deepEqual(await theme(page), { attribute: 'dark', stored: 'dark', surface: DARK_SURFACE });
  await screenshot(page, 'calls-dark');
  await page.click('#date_from_display');
  assert.equal(await page.$eval('.picker-popup', (el) => getComputedStyle(el).backgroundColor), DARK_SURFACE);
  await screenshot(page, 'calls-dark-picker');
  await page.click('.topbar h1');
  await page.click('#themeToggle');
  assert.deepEqual(await theme(page), { attribute: 'light', stored: 'light', surface: LIGHT_SURFACE });

  await page.setViewportSize(PHONE);
  await screenshot(page, 'calls-phone-light');
  assert.equal(await page.isVisible('#searchForm'), false, 'the form is folded on a phone');
  await page.click('#filterToggle');
  assert.equal(await page.isVisible('#searchForm'), true);
  assert.equal(await page.getAttribute('#filterToggle', 'aria-expanded'), 'true');
  await screenshot(page, 'calls-phone-form');
  await page.click('#from_display');
  await screenshot(page, 'calls-phone-time-picker');
  const popupBox = await page.locator('.picker-popup').boundingBox();
  assert.equal(Math.round(popupBox.width), PHONE.width - 20);
  await page.click('.topbar h1');
  await page.click('#filterToggle');
  // Cards: each cell captioned by its column.
  const label = await page.locator('#resultsBody tr').nth(0).locator('td').nth(1).getAttribute('data-label');
  assert.equal(label, 'تاریخ');
  // On a phone the theme switch sits in the drawer.
  await page.click('#hamburgerBtn');
  await page.click('#themeToggle');
  await page.click('#closeSidebarBtn');
  assert.deepEqual(await theme(page), { attribute: 'dark', stored: 'dark', surface: DARK_SURFACE });
  await page.waitForTimeout(300);
  await screenshot(page, 'calls-phone-dark');
  // The choice holds after a reload.
  await page.reload();
  await waitForRows(page, PER_PAGE);
  assert.deepEqual(await theme(page), { attribute: 'dark', stored: 'dark', surface: DARK_SURFACE });
  assert.deepEqual(problems, []);
  await context.close();
});
