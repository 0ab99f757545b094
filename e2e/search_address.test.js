// Searches kept in the address, on the demo data: the calls page writes its filters (the channel
// and played filters among them) and sort into the query string, a shared link restores the form
// and the search, Back and Forward move between searches, a link to one call opens its player, and
// the call-center page restores its filters from its address the same way. The look of the form
// with its new filters in both themes and four widths.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, useStack, screenshot } = require('./harness');

const WIDTHS = [1366, 1024, 768, 390];

const stack = useStack();

function isPath(res, path) {
  return new URL(res.url()).pathname === path;
}

function searchSent(page) {
  return page.waitForRequest((req) => new URL(req.url()).pathname === '/api/search').then((req) => req.postDataJSON());
}

function addressOf(page) {
  const url = new URL(page.url());
  return Object.fromEntries(url.searchParams.entries());
}

// The search body without its paging and the way it takes its total, as the address should give
// it back.
function withoutPaging(body) {
  const { page, per_page: perPage, defer_total: deferTotal, ...rest } = body;
  assert.ok(page >= 1 && perPage >= 1);
  assert.equal(deferTotal, true);
  return rest;
}

async function formState(page) {
  return page.evaluate(() => ({
    phone: document.getElementById('phone').value,
    type: document.getElementById('type').value,
    played: document.getElementById('played').value,
    channel: document.getElementById('channel').value,
    dateFrom: document.getElementById('date_from').value,
    dateFromShown: document.getElementById('date_from_display').value,
    from: document.getElementById('from').value,
    fromShown: document.getElementById('from_display').value,
    sorted: document.querySelector('#resultsTable th.sortable.active').getAttribute('data-col'),
    order: document.querySelector('#resultsTable th.sortable.active').getAttribute('aria-sort'),
  }));
}

test('a search goes into the address; its link restores it; Back returns to the search before', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const channelsAnswer = page.waitForResponse((res) => isPath(res, '/api/channels'));
  await page.goto('/');
  const channels = (await (await channelsAnswer).json()).channels;
  assert.ok(channels.length > 1, 'the demo names its channels');
  await page.waitForFunction((n) => document.querySelectorAll('#channel option').length === n + 1, channels.length);
  assert.equal(new URL(page.url()).search, '', 'the newest calls have no search in the address');
  assert.equal(await page.textContent('#channel option:nth-child(2)'), channels[0].name);

  // A search with every kind of field, then a sort on another column.
  const channel = channels[1];
  await page.fill('#phone', '۰۹۱');
  await page.selectOption('#type', 'incoming');
  await page.selectOption('#played', 'false');
  await page.selectOption('#channel', String(channel.id));
  await page.$eval('#from', (input) => { input.value = '08:30'; });
  let sent = searchSent(page);
  await page.click('#searchBtn');
  const first = await sent;
  assert.equal(first.channel_id, channel.id);
  assert.equal(first.played, false);
  assert.equal(first.phone, '091');
  assert.deepEqual(addressOf(page), {
    phone: '091', from: '08:30', type: 'incoming', channel_id: String(channel.id), played: 'false', sort_by: 'date',
    sort_order: 'desc',
  });
  const firstAddress = page.url();

  sent = searchSent(page);
  await page.click('#resultsTable th[data-col="duration"]');
  const sorted = await sent;
  assert.equal(sorted.sort_by, 'duration');
  assert.equal(addressOf(page).sort_by, 'duration');
  const sharedLink = page.url();

  // The link in another browser tab: the same form, the same search.
  const other = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  sent = searchSent(other.page);
  await other.page.goto(sharedLink);
  assert.deepEqual(withoutPaging(await sent), withoutPaging(sorted));
  await other.page.waitForFunction(() => document.querySelector('#resultsTable th.sortable.active'));
  assert.deepEqual(await formState(other.page), {
    phone: '091', type: 'incoming', played: 'false', channel: String(channel.id), dateFrom: '', dateFromShown: '',
    from: '08:30', fromShown: '۰۸:۳۰', sorted: 'duration', order: 'descending',
  });
  // The channel's choice stays once the channel list comes.
  await other.page.waitForFunction((n) => document.querySelectorAll('#channel option').length === n + 1, channels.length);
  assert.equal(await other.page.inputValue('#channel'), String(channel.id));
  assert.deepEqual(other.problems, []);
  await other.context.close();

  // Back: the search before the sort; Back again: the newest calls; Forward: the search again.
  sent = searchSent(page);
  await page.goBack();
  assert.equal(page.url(), firstAddress);
  assert.equal((await sent).sort_by, 'date');
  assert.equal((await formState(page)).sorted, 'date');
  const latest = page.waitForResponse((res) => isPath(res, '/api/latest'));
  await page.goBack();
  await latest;
  assert.equal(new URL(page.url()).search, '');
  assert.equal(await page.inputValue('#phone'), '');
  assert.equal(await page.inputValue('#channel'), '');
  sent = searchSent(page);
  await page.goForward();
  assert.deepEqual(withoutPaging(await sent), withoutPaging(first));
  assert.equal(await page.inputValue('#played'), 'false');
  assert.deepEqual(problems, []);
  await context.close();
});

test('an address with values the form cannot hold searches without them', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const sent = searchSent(page);
  await page.goto('/?date_from=2024-03-20&date_to=yesterday&from=25:00&type=<b>x</b>&played=maybe' +
    '&channel_id=1%20OR%201=1&sort_by=Name;DROP&sort_order=up&phone=%3Cscript%3E');
  const body = withoutPaging(await sent);
  assert.deepEqual(body, {
    phone: '<script>', date_from: '2024-03-20', date_to: '', from: '', to: '', type: '', min_duration: '',
    max_duration: '', server_id: '', sort_by: 'date', sort_order: 'desc',
  });
  await page.waitForFunction(() => document.querySelector('#resultsTable th.sortable.active'));
  const form = await formState(page);
  assert.equal(form.dateFromShown, '۱۴۰۳/۰۱/۰۱');
  assert.equal(form.phone, '<script>');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a link to one call opens the page with its player; the address follows the open player', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const checked = page.waitForResponse((res) => isPath(res, '/api/audio/check'));
  await page.goto('/');
  const available = (await (await checked).json()).available;
  const rows = await page.$$eval('#resultsBody tr', (trs) => trs.map((tr) => ({
    callId: tr.querySelector('button.play-btn').dataset.callId,
    table: tr.querySelector('button.play-btn').dataset.table,
    date: tr.querySelector('td.call-date').textContent,
  })));
  const target = rows.find((r, i) => i > 3 && available[`${r.callId}|${r.table}`] === true);
  assert.ok(target, 'a call with a recording among the newest');

  // Opening and closing a call writes and removes it in the address, without a new entry.
  const entries = await page.evaluate(() => history.length);
  await page.locator(`#resultsBody button.play-btn[data-call-id="${target.callId}"]`).first().click();
  assert.deepEqual(addressOf(page), { call: target.callId, table: target.table });
  const link = page.url();
  await page.click('#playerClose');
  assert.equal(new URL(page.url()).search, '');
  assert.equal(await page.evaluate(() => history.length), entries);

  // The link opens the call's player over its row.
  const opened = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  await opened.page.goto(link);
  await opened.page.waitForSelector('#playerOverlay:not([hidden])');
  assert.ok((await opened.page.getAttribute('#audioPlayer', 'src')).includes(encodeURIComponent(target.callId)));
  assert.equal(await opened.page.textContent('#playerDate'), target.date);
  await opened.page.waitForFunction(() => document.getElementById('audioPlayer').duration > 0);
  assert.deepEqual(opened.problems, []);
  await opened.context.close();

  // A call outside the list's rows still opens, without the row's details.
  const alone = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  await alone.page.goto(`/?phone=no-such-number&sort_by=date&sort_order=desc&call=${target.callId}&table=${target.table}`);
  await alone.page.waitForSelector('#playerOverlay:not([hidden])');
  assert.equal(await alone.page.textContent('#playerDate'), '—');
  await alone.page.waitForFunction(() => document.getElementById('audioPlayer').duration > 0);
  assert.equal(await alone.page.isDisabled('#playerNext'), true);
  assert.deepEqual(alone.problems, []);
  await alone.context.close();
  assert.deepEqual(problems, []);
  await context.close();
});

test('the call-center page restores its filters and sort from its address; Back returns to the search before', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const ccSearch = () => page.waitForRequest((req) => new URL(req.url()).pathname === '/api/callcenter/messages/search')
    .then((req) => req.postDataJSON());
  let sent = ccSearch();
  await page.goto('/callcenter?phone=0912&direction=0&is_not_answer=1&date_from=2024-03-20&from=09:15' +
    '&sort_by=duration&sort_order=asc&direction=1');
  const body = await sent;
  assert.equal(body.phone, '0912');
  assert.equal(body.direction, '0');
  assert.equal(body.is_not_answer, 1);
  assert.equal(body.date_from, '2024-03-20');
  assert.equal(body.from, '09:15');
  assert.equal(body.sort_by, 'duration');
  assert.equal(body.sort_order, 'asc');
  await page.waitForFunction(() => document.getElementById('cc_date_from_display'));
  assert.deepEqual(await page.evaluate(() => ({
    phone: document.getElementById('cc_phone').value,
    direction: document.getElementById('cc_direction').value,
    notAnswer: document.getElementById('cc_not_answer').checked,
    dateShown: document.getElementById('cc_date_from_display').value,
    sorted: document.querySelector('#ccMessagesTable th.sortable.active').getAttribute('data-col'),
  })), { phone: '0912', direction: '0', notAnswer: true, dateShown: '۱۴۰۳/۰۱/۰۱', sorted: 'duration' });
  const restored = page.url();

  // A new search from the form, then Back.
  await page.fill('#cc_phone', '021');
  sent = ccSearch();
  await page.click('#ccSearchBtn');
  assert.equal((await sent).phone, '021');
  assert.equal(addressOf(page).phone, '021');
  sent = ccSearch();
  await page.goBack();
  assert.equal(page.url(), restored);
  assert.equal((await sent).phone, '0912');
  assert.equal(await page.inputValue('#cc_phone'), '0912');

  // The page without an address lists the messages.
  const listed = page.waitForRequest((req) => new URL(req.url()).pathname === '/api/callcenter/messages');
  await page.goto('/callcenter');
  await listed;
  assert.equal(await page.inputValue('#cc_phone'), '');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the search form with its channel and played filters in both themes at four widths', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  await page.goto('/?played=true&sort_by=date&sort_order=desc');
  await page.waitForFunction(() => document.querySelectorAll('#channel option').length > 1);
  for (const theme of ['light', 'dark']) {
    await page.evaluate((name) => document.documentElement.setAttribute('data-theme', name), theme);
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: width < 500 ? 844 : 800 });
      if (width < 500) {
        const expanded = await page.getAttribute('#filterToggle', 'aria-expanded');
        if (expanded !== 'true') await page.click('#filterToggle');
      }
      await page.waitForTimeout(100);
      await screenshot(page, `search-form-${theme}-${width}`);
      const sticking = await page.$eval('#searchForm', (form) => Array.from(form.querySelectorAll('select, input'))
        .filter((field) => field.offsetParent !== null && field.getBoundingClientRect().right > window.innerWidth)
        .map((field) => field.id));
      assert.deepEqual(sticking, [], `fields inside the window at ${width}`);
    }
  }
  assert.deepEqual(problems, []);
  await context.close();
});
