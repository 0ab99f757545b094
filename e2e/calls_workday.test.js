// The calls page through a working day: Persian and Arabic digits typed into number fields (on
// every page), a session that ends while a page is open, impossible durations, the play button
// at laptop, tablet and phone widths in both themes, the keyboard alone (pickers, search, player,
// drawer), and the small things: why a play button is off, a seek while paused, the download's
// name and the page icon.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, useStack, screenshot, submitLogin, settledCountLine } = require('./harness');

const PER_PAGE = 100;
const WIDTHS = [1366, 1024, 768, 390];
const HEIGHT = 800;
const SESSION_ENDED = 'نشست شما به پایان رسیده است؛ لطفاً دوباره وارد شوید.';

const stack = useStack();

function persian(text) {
  return String(text).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
}

function arabic(text) {
  return String(text).replace(/[0-9]/g, (d) => '٠١٢٣٤٥٦٧٨٩'[Number(d)]);
}

async function waitForRows(page, count) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('#resultsBody tr:not(.empty-row):not(.loading-row)').length === n, count);
}

// Runs the search and gives its first answer's body and JSON, and the count line once counted.
async function search(page) {
  const answer = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/search');
  await page.click('#searchBtn');
  const res = await answer;
  await page.waitForFunction(() => !document.querySelector('#searchBtn').disabled);
  return { body: res.request().postDataJSON(), json: await res.json(), countLine: await settledCountLine(page) };
}

// The calls page with the newest calls listed and their recordings checked.
async function callsPage(options = {}) {
  const opened = await stack.signedInPage(ACCOUNTS.admin, { ...options, path: null });
  const checked = opened.page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/check');
  await opened.page.goto('/');
  await waitForRows(opened.page, PER_PAGE);
  opened.available = (await (await checked).json()).available;
  return opened;
}

// The first play button of a call whose recording is there.
function playableButton(page, available) {
  const key = Object.keys(available).find((k) => available[k] === true);
  assert.ok(key, 'the newest calls hold a recording');
  const [callId, table] = key.split('|');
  return page.locator(`#resultsBody button.play-btn[data-call-id="${callId}"][data-table="${table}"]`).first();
}

test('Persian and Arabic digits typed into the phone and duration fields find what ASCII digits find', async () => {
  const { context, page, problems } = await callsPage();
  // A dialled number long enough to search by (short ones are extensions) of a call the
  // durations below take in.
  const within = await page.request.post('/api/search', { data: { min_duration: '20', max_duration: '300' } });
  const numbers = (await within.json()).calls.map((call) => call.dialed_number.replace(/[^0-9]/g, ''));
  const prefix = (numbers.find((n) => n.length >= 4) || '').slice(0, 6);
  assert.ok(prefix.length >= 4, `a number to search for among ${numbers.length}`);

  await page.fill('#phone', prefix);
  await page.fill('#min_duration', '20');
  await page.fill('#max_duration', '300');
  const plain = await search(page);
  assert.ok(plain.json.calls.length > 0, 'the ASCII search finds calls');

  await page.click('#clearBtn');
  await page.locator('#phone').pressSequentially(persian(prefix));
  await page.locator('#min_duration').pressSequentially(persian('20'));
  await page.locator('#max_duration').pressSequentially(arabic('300'));
  assert.deepEqual(await Promise.all(['#phone', '#min_duration', '#max_duration'].map((id) => page.inputValue(id))),
    [prefix, '20', '300'], 'the fields hold ASCII digits as they are typed');
  const typed = await search(page);
  assert.equal(typed.body.phone, prefix);
  assert.equal(typed.body.min_duration, '20');
  assert.equal(typed.body.max_duration, '300');
  assert.equal(typed.countLine, plain.countLine);
  assert.deepEqual(typed.json.calls.map((c) => c.call_id), plain.json.calls.map((c) => c.call_id));
  assert.deepEqual(problems, []);
  await context.close();
});

test('the digit folding works on another page too: the call-center filters, with the caret kept', async () => {
  const { context, page } = await stack.signedInPage(ACCOUNTS.admin, { path: '/callcenter' });
  for (const id of ['#cc_phone', '#cc_min_duration', '#cc_max_duration', '#cc_ext']) {
    await page.locator(id).pressSequentially(`${persian('09')}${arabic('12')}`);
    assert.equal(await page.inputValue(id), '0912', id);
  }
  // A text in the middle keeps its caret: the next key lands where the user typed.
  await page.fill('#cc_phone', '');
  await page.locator('#cc_phone').pressSequentially(persian('123'));
  await page.$eval('#cc_phone', (input) => input.setSelectionRange(2, 2));
  await page.locator('#cc_phone').pressSequentially(persian('9'));
  assert.equal(await page.inputValue('#cc_phone'), '1293');
  await context.close();
});

test('a session that ends on the calls page lands on the login page with the reason and comes back', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.operator, { path: '/', fresh: true });
  await waitForRows(page, PER_PAGE);
  await context.clearCookies();
  await page.fill('#phone', '0912');
  await Promise.all([page.waitForURL('**/login?**'), page.click('#searchBtn')]);
  const url = new URL(page.url());
  assert.equal(url.pathname, '/login');
  // The search is in the address, so the way back leads to it.
  assert.equal(url.searchParams.get('next'), '/?phone=0912&sort_by=date&sort_order=desc');
  assert.equal(await page.textContent('#loginNotice'), SESSION_ENDED);
  assert.equal(await page.isVisible('#loginNotice'), true);
  await screenshot(page, 'login-session-ended');
  const searched = page.waitForRequest((req) => new URL(req.url()).pathname === '/api/search');
  await Promise.all([page.waitForURL((u) => u.pathname === '/'), submitLogin(page, 'operator', 'operator')]);
  assert.equal((await searched).postDataJSON().phone, '0912');
  await page.waitForFunction(() => document.querySelectorAll('#resultsBody tr:not(.empty-row):not(.loading-row)').length > 0);
  // No "unauthorized" or network message was shown on the way out.
  assert.deepEqual(problems.filter((p) => !/401/.test(p)), []);
  await context.close();
});

test('a session lost before pressing play leads to the login page, not to a file error', async () => {
  const { context, page } = await stack.signedInPage(ACCOUNTS.operator, { path: null, fresh: true });
  const checked = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/check');
  await page.goto('/');
  const available = (await (await checked).json()).available;
  await context.clearCookies();
  const button = playableButton(page, available);
  const call = { call: await button.getAttribute('data-call-id'), table: await button.getAttribute('data-table') };
  await Promise.all([page.waitForURL('**/login?**'), button.click()]);
  // The open call is in the address, so the way back opens it again.
  assert.equal(new URL(page.url()).searchParams.get('next'), `/?${new URLSearchParams(call)}`);
  await context.close();
});

test('a lost session on another page returns there; a return address off this server is refused', async () => {
  const { context, page } = await stack.signedInPage(ACCOUNTS.admin, { path: '/phonebook', fresh: true });
  await page.waitForLoadState('networkidle');
  await context.clearCookies();
  await Promise.all([page.waitForURL('**/login?**'),
    page.evaluate(() => { ui.requestJSON('GET', '/api/phonebook?page=1'); })]);
  assert.equal(new URL(page.url()).searchParams.get('next'), '/phonebook');
  await Promise.all([page.waitForURL((u) => u.pathname === '/phonebook'), submitLogin(page, 'admin', 'admin')]);

  for (const next of ['//example.com/x', '/\\example.com', 'https://example.com/', '/login']) {
    await context.clearCookies();
    await page.goto(`/login?next=${encodeURIComponent(next)}`);
    assert.equal(await page.isVisible('#loginNotice'), false, 'no reason given, no notice');
    await Promise.all([page.waitForURL((u) => u.pathname === '/dashboard'), submitLogin(page, 'admin', 'admin')]);
    assert.equal(new URL(page.url()).origin, stack.baseURL, next);
  }
  // A wrong password on the login page stays an answer of the login page.
  await context.clearCookies();
  await page.goto('/login?next=%2F');
  await submitLogin(page, 'admin', 'wrong');
  await page.waitForSelector('#loginError:not([hidden])');
  assert.equal(new URL(page.url()).pathname, '/login');
  await context.close();
});

test('impossible durations are explained next to the fields and not searched', async () => {
  const { context, page, problems } = await callsPage();
  assert.equal(await page.getAttribute('#min_duration', 'placeholder'), 'مثال: ۳۰');
  assert.equal(await page.getAttribute('#max_duration', 'placeholder'), 'مثال: ۱۲۰');
  let searches = 0;
  page.on('request', (req) => { if (new URL(req.url()).pathname === '/api/search') searches += 1; });
  const cases = [
    { min: '120', max: '30', text: 'حداقل مدت از حداکثر مدت بیشتر است' },
    { min: '-5', max: '', text: 'مدت نمی‌تواند منفی باشد' },
    { min: '', max: '-1', text: 'مدت نمی‌تواند منفی باشد' },
    { min: '1.5', max: '', text: 'مدت را به ثانیه و با عدد صحیح وارد کنید' },
    { min: 'abc', max: '', text: 'مدت را به ثانیه و با عدد صحیح وارد کنید' },
  ];
  for (const c of cases) {
    await page.fill('#min_duration', c.min);
    await page.fill('#max_duration', c.max);
    await page.click('#searchBtn');
    assert.equal(await page.isVisible('#durationHint'), true, JSON.stringify(c));
    assert.equal(await page.textContent('#durationHint'), c.text, JSON.stringify(c));
    assert.equal(await page.getAttribute('#min_duration', 'aria-invalid'), 'true');
  }
  await screenshot(page, 'calls-duration-hint');
  assert.equal(searches, 0, 'no search was sent');
  // Mending the fields takes the hint away; equal bounds are a valid search.
  await page.fill('#min_duration', '30');
  await page.fill('#max_duration', '30');
  assert.equal(await page.isVisible('#durationHint'), false);
  const { json } = await search(page);
  assert.ok(json.calls.every((c) => c.duration_sec === 30));
  assert.equal(await page.getAttribute('#min_duration', 'aria-invalid'), null);
  assert.deepEqual(problems, []);
  await context.close();
});

for (const width of WIDTHS) {
  test(`at ${width} px the play and played columns are on screen and the play button plays, in both themes`, async () => {
    const { context, page, problems, available } = await callsPage({ viewport: { width, height: HEIGHT } });
    await screenshot(page, `calls-${width}-light`);
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await page.waitForTimeout(100);
    await screenshot(page, `calls-${width}-dark`);
    const layout = await page.evaluate(() => {
      const wrapper = document.querySelector('.calls-results .table-wrapper');
      const view = { left: 0, right: window.innerWidth };
      const inView = (el) => {
        const r = el.getBoundingClientRect();
        return r.width > 0 && r.left >= view.left - 1 && r.right <= view.right + 1;
      };
      const row = document.querySelector('#resultsBody tr');
      const played = row.querySelector('td.played-cell');
      return {
        overflow: wrapper.scrollWidth - wrapper.clientWidth,
        page: document.documentElement.scrollWidth - window.innerWidth,
        play: inView(row.querySelector('td.play-cell')),
        // A phone's card leaves out the empty line of a call not yet played.
        played: played.childElementCount === 0 && getComputedStyle(played).display === 'none' ? 'left out' : inView(played),
      };
    });
    assert.ok(layout.overflow <= 1, `no horizontal scrolling in the table: ${JSON.stringify(layout)}`);
    assert.ok(layout.page <= 1, `no horizontal scrolling of the page: ${JSON.stringify(layout)}`);
    assert.equal(layout.play, true, 'the play cell is on screen');
    assert.equal(layout.played, width < 700 ? 'left out' : true, 'the played cell is on screen');

    if (width > 900) {
      // The header stays in view while the list scrolls (tablets and phones show cards).
      await page.evaluate(() => { document.querySelector('.content').scrollTop = 1500; });
      const header = await page.evaluate(() => {
        const th = Array.from(document.querySelectorAll('#resultsTable thead th')).find((h) => h.offsetWidth > 0);
        const content = document.querySelector('.content').getBoundingClientRect();
        const r = th.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, contentTop: content.top, contentBottom: content.bottom };
      });
      assert.ok(header.top >= header.contentTop - 1 && header.bottom <= header.contentBottom,
        `the header is in view after scrolling: ${JSON.stringify(header)}`);
      await screenshot(page, `calls-${width}-dark-scrolled`);
      await page.evaluate(() => { document.querySelector('.content').scrollTop = 0; });
    }

    const button = playableButton(page, available);
    await button.scrollIntoViewIfNeeded();
    await button.click();
    await page.waitForSelector('#playerOverlay:not([hidden])');
    await page.waitForFunction(() => !document.getElementById('audioPlayer').paused);
    await screenshot(page, `calls-${width}-dark-player`);
    await page.click('#playerClose');
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('a shortened channel name shows whole on hover and on focus', async () => {
  const { context, page } = await stack.signedInPage(ACCOUNTS.admin, { path: null, viewport: { width: 1366, height: HEIGHT } });
  const longName = 'کانال' + 'ا'.repeat(30) + 'پایان';
  await page.route('**/api/latest?page=1&*', async (route) => {
    const response = await route.fetch();
    const json = await response.json();
    json.calls[0].channel_name = longName;
    await route.fulfill({ response, json });
  });
  await page.goto('/');
  await waitForRows(page, PER_PAGE);
  const cell = page.locator('#resultsBody td.call-channel').first();
  const whole = () => cell.evaluate((td) => getComputedStyle(td, '::after').content);
  assert.equal(await whole(), 'none');
  await cell.focus();
  assert.equal(await whole(), JSON.stringify(longName));
  await screenshot(page, 'calls-channel-focus');
  await page.focus('#phone');
  assert.equal(await whole(), 'none');
  await cell.hover();
  assert.equal(await whole(), JSON.stringify(longName));
  // A name short enough to show whole is no stop for the keyboard.
  assert.equal(await page.locator('#resultsBody td.call-channel').nth(1).getAttribute('tabindex'), null);
  await context.close();
});

test('on a phone a search folds the form away and brings the results into view', async () => {
  const { context, page } = await callsPage({ viewport: { width: 390, height: 844 } });
  await page.click('#filterToggle');
  assert.equal(await page.isVisible('#searchForm'), true);
  await page.fill('#min_duration', '10');
  await search(page);
  assert.equal(await page.isVisible('#searchForm'), false, 'the form folded');
  assert.equal(await page.getAttribute('#filterToggle', 'aria-expanded'), 'false');
  const top = await page.evaluate(() => document.querySelector('.calls-results').getBoundingClientRect().top);
  assert.ok(top >= 0 && top < 844 / 2, `the results are in view (top ${top})`);
  await screenshot(page, 'calls-390-after-search');
  await context.close();
});

test('keyboard alone: the date picker, the time picker, a search, the player and the drawer', async () => {
  const { context, page, problems } = await callsPage({ viewport: { width: 1366, height: HEIGHT } });
  const active = () => page.evaluate(() => {
    const el = document.activeElement;
    return { id: el.id, cls: el.className, day: el.getAttribute('data-day'), label: el.getAttribute('aria-label') };
  });

  // Date picker: Enter opens it with a day focused; Escape closes it and gives the focus back.
  await page.focus('#date_from_display');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.jalali-popup');
  assert.ok((await active()).day, 'a day has the focus');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.jalali-popup').count(), 0);
  assert.equal((await active()).id, 'date_from_display');
  // The month arrows point the way they go: later months to the left.
  await page.keyboard.press('ArrowDown');
  const arrows = await page.$$eval('.jalali-popup .picker-nav', (navs) => navs.map((b) => [b.getAttribute('aria-label'), b.textContent]));
  assert.deepEqual(arrows, [['سال قبل', '»'], ['ماه قبل', '›'], ['ماه بعد', '‹'], ['سال بعد', '«']]);
  // Arrows move between days (left is the next day in a right-to-left month), across months.
  const start = await active();
  await page.keyboard.press('ArrowLeft');
  const next = await active();
  assert.ok(next.day, 'a day has the focus');
  await screenshot(page, 'calls-picker-keyboard');
  assert.notEqual(next.label, start.label);
  await page.keyboard.press('ArrowRight');
  assert.equal((await active()).label, start.label);
  await page.keyboard.press('PageUp');
  await page.keyboard.press('PageUp');
  await page.keyboard.press('ArrowUp');
  const chosen = await active();
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('.jalali-popup').count(), 0);
  assert.equal((await active()).id, 'date_from_display');
  const value = await page.inputValue('#date_from');
  assert.match(value, /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(chosen.label, await page.evaluate(() => {
    const j = gToJ(document.getElementById('date_from').value);
    return `${toFarsiNum(j.jd)} ${JALALI_MONTHS[j.jm - 1]} ${toFarsiNum(j.jy)}`;
  }), 'the day chosen with the keys is the date taken');

  // Time picker: Space opens it on the hour choice; arrows choose, Tab reaches the confirm button.
  await page.focus('#from_display');
  await page.keyboard.press(' ');
  await page.waitForSelector('.time-popup');
  assert.equal((await active()).label, 'ساعت');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#from'), '01:02');
  assert.equal((await active()).id, 'from_display');

  // Search from the keyboard: from the date range to today, every call of those days.
  await page.focus('#searchBtn');
  const answer = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/search');
  await page.keyboard.press('Enter');
  const body = (await answer).request().postDataJSON();
  assert.equal(body.date_from, value);
  assert.equal(body.from, '01:02');
  await page.waitForFunction(() => !document.querySelector('#searchBtn').disabled);

  // Tab on to the first play button that is on, play, and close the player with Escape.
  await page.waitForTimeout(500); // the availability answer
  let reached = false;
  for (let i = 0; i < 80 && !reached; i++) {
    await page.keyboard.press('Tab');
    reached = await page.evaluate(() => document.activeElement.matches('button.play-btn:not([disabled])'));
  }
  assert.ok(reached, 'Tab reaches a play button');
  const callId = await page.evaluate(() => document.activeElement.dataset.callId);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#playerOverlay:not([hidden])');
  assert.equal((await active()).id, 'playerPlay');
  await page.waitForFunction(() => !document.getElementById('audioPlayer').paused);
  // The focus stays inside the player, both ways round.
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press(i < 6 ? 'Tab' : 'Shift+Tab');
    assert.equal(await page.evaluate(() => document.querySelector('.player-box').contains(document.activeElement)), true);
  }
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#playerOverlay'), false);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.callId), callId, 'back on the row\'s play button');

  // The phone's drawer closes on Escape.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.focus('#hamburgerBtn');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('sidebar').classList.contains('open'));
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('sidebar').classList.contains('open')), false);
  assert.equal((await active()).id, 'hamburgerBtn');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the play buttons say why they are off; a seek while paused neither plays nor marks again', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  await page.route('**/api/latest?page=1&*', async (route) => {
    const response = await route.fetch();
    const json = await response.json();
    json.calls[1].duration_sec = 0;
    await route.fulfill({ response, json });
  });
  const checked = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/check');
  await page.goto('/');
  await waitForRows(page, PER_PAGE);
  const available = (await (await checked).json()).available;
  const zero = page.locator('#resultsBody tr').nth(1).locator('button.play-btn');
  assert.equal(await zero.isDisabled(), true);
  assert.equal(await zero.getAttribute('title'), 'مدت تماس صفر است؛ صدایی برای پخش نیست');
  const titles = await page.$$eval('#resultsBody button.play-btn', (buttons) => buttons.map((b) => ({
    key: `${b.dataset.callId}|${b.dataset.table}`, title: b.title, disabled: b.disabled })));
  const missing = titles.filter((b) => available[b.key] === false);
  assert.ok(missing.length > 0);
  assert.ok(missing.every((b) => b.disabled && b.title === 'بدون فایل صوتی'), JSON.stringify(missing));

  const marks = [];
  page.on('request', (req) => { if (new URL(req.url()).pathname === '/api/played') marks.push(req.postDataJSON()); });
  const target = titles.find((b) => available[b.key] === true && !b.disabled);
  const marked = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/played');
  await page.locator(`#resultsBody button.play-btn[data-call-id="${target.key.split('|')[0]}"]`).first().click();
  await page.waitForFunction(() => {
    const audio = document.getElementById('audioPlayer');
    return !audio.paused && audio.duration > 0;
  });
  await marked;
  await page.click('#playerPlay'); // pause
  await page.waitForFunction(() => document.getElementById('audioPlayer').paused);
  const duration = await page.$eval('#audioPlayer', (audio) => audio.duration);
  await page.locator('#playerSeek').fill(String(duration / 2));
  await page.waitForFunction(() => !document.getElementById('audioPlayer').seeking);
  await page.waitForTimeout(500);
  assert.equal(await page.$eval('#audioPlayer', (audio) => audio.paused), true, 'the seek did not start playback');
  await page.locator('#playerSeek').fill('0');
  await page.waitForTimeout(500);
  assert.equal(await page.$eval('#audioPlayer', (audio) => audio.paused), true);
  assert.equal(marks.length, 1, `one played mark: ${JSON.stringify(marks)}`);

  // The download is named after the call's Jalali start and number, with the file's extension.
  const row = page.locator(`#resultsBody button.play-btn[data-call-id="${target.key.split('|')[0]}"]`).first();
  const when = await row.getAttribute('data-when');
  const number = await row.getAttribute('data-number');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#playerDownload')]);
  const name = download.suggestedFilename();
  const expected = `${when.split('.')[0].replace(/[/:]/g, '-').replace(' ', '_')}_${number.replace(/[^0-9A-Za-z+#*]/g, '_')}`;
  assert.match(name, /^\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}_/);
  assert.ok(name === `${expected}.WAV` || name === `${expected}.wav` || name === `${expected}.mp3`, `${name} vs ${expected}`);
  assert.ok(Number(name.slice(0, 4)) > 1300 && Number(name.slice(0, 4)) < 1500, 'a Jalali year');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the pages name an icon that the server has, and the customary address leads to it', async () => {
  for (const path of ['/login', '/', '/dashboard', '/callcenter', '/phonebook', '/settings']) {
    const { context, page } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
    const failed = [];
    page.on('response', (res) => { if (res.status() >= 400) failed.push(`${res.status()} ${res.url()}`); });
    await page.goto(path);
    await page.waitForLoadState('networkidle');
    const href = await page.getAttribute('link[rel="icon"]', 'href');
    const icon = await page.request.get(href);
    assert.equal(icon.status(), 200, `${path}: ${href}`);
    assert.equal(icon.headers()['content-type'], 'image/svg+xml');
    assert.deepEqual(failed, [], path);
    await context.close();
  }
  const { context, page } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const res = await page.request.get('/favicon.ico');
  assert.equal(res.status(), 200);
  assert.equal(res.headers()['content-type'], 'image/svg+xml');
  await context.close();
});
