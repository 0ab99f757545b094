// The call-center page on the demo data: the first page of all tables newest first, a search with
// a Jalali date range, a time range and the not-answered box picked in the form, sorting, paging
// that keeps the filters, caller ids holding markup shown as text, the details of a clicked row,
// the error row of a failed answer, clearing back to the listing, the call the recorder matched to
// a message played from the call panel, candidates labelled with their shift, and the look of the
// page and the panel in both themes at the four widths.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const jalaali = require('jalaali-js');
const { ACCOUNTS, useStack, login, screenshot } = require('./harness');

const PER_PAGE = 50;
const WIDTHS = [1366, 1024, 768, 390];
const MONTHS = ['فروردین', 'اردیبهشت', 'خرداد', 'تیر', 'مرداد', 'شهریور', 'مهر', 'آبان', 'آذر', 'دی', 'بهمن', 'اسفند'];

const stack = useStack();

function fa(value) {
  return String(value).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

// The demo's busy day: the day before the generator's (local) today.
function busyDay() {
  const now = new Date();
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  return { iso: `${day.getFullYear()}-${pad2(day.getMonth() + 1)}-${pad2(day.getDate())}`,
    j: jalaali.toJalaali(day.getFullYear(), day.getMonth() + 1, day.getDate()) };
}

// "20240320" as the page shows it: "۱۴۰۳/۰۱/۰۱".
function shownDate(startDate) {
  const j = jalaali.toJalaali(Number(startDate.slice(0, 4)), Number(startDate.slice(4, 6)), Number(startDate.slice(6, 8)));
  return fa(`${j.jy}/${pad2(j.jm)}/${pad2(j.jd)}`);
}

function shownTime(startTime) {
  return fa(`${startTime.slice(0, 2)}:${startTime.slice(2, 4)}:${startTime.slice(4, 6)}`);
}

// What the page reported as wrong.
function unexpected(problems) {
  return problems;
}

// Resolves once the call panel has the mapping's answer (or its error) in place of the wait line.
async function mappingShown(page) {
  await page.waitForFunction(() => {
    const text = document.querySelector('#ccMatchedCallsBody').textContent;
    return text !== '' && text !== 'در حال جستجو...';
  });
}

async function ccPage(options = {}) {
  const handle = await stack.newPage(options);
  await login(handle.page, ACCOUNTS.operator.user, ACCOUNTS.operator.password);
  const first = waitForAnswer(handle.page, '/api/callcenter/messages');
  await handle.page.goto('/callcenter');
  handle.first = await first;
  return handle;
}

function waitForAnswer(page, path) {
  return page.waitForResponse((res) => new URL(res.url()).pathname === path);
}

async function api(page, method, path, body) {
  const res = method === 'GET' ? await page.request.get(path) : await page.request.post(path, { data: body });
  assert.equal(res.status(), 200, `${method} ${path}`);
  return res.json();
}

async function waitForRows(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('#ccMessagesBody tr.cc-row').length === n, count);
}

async function columnTexts(page, column) {
  return page.$$eval(`#ccMessagesBody tr.cc-row td:nth-child(${column})`, (cells) => cells.map((c) => c.textContent));
}

// The row of each message of an answer, as the page should show it.
function expectedRows(messages, page) {
  return messages.map((m, i) => [fa((page - 1) * PER_PAGE + i + 1), shownDate(m.start_date), shownTime(m.start_time),
    m.direction === 0 ? 'ورودی' : 'خروجی', m.caller_id ? fa(m.caller_id) : '-', m.call_number ? fa(m.call_number) : '-',
    m.ext ? fa(m.ext) : '-', m.co ? fa(m.co) : '-']);
}

async function shownRows(page) {
  return page.$$eval('#ccMessagesBody tr.cc-row', (rows) => rows.map((row) => {
    const cells = Array.from(row.children).map((c) => c.textContent);
    return [cells[0], cells[1], cells[2], cells[3], cells[5], cells[6], cells[7], cells[8]];
  }));
}

// Opens a date picker and walks it month by month to the target.
async function pickJalaliDate(page, field, j) {
  await page.click(`#${field}_display`);
  const popup = page.locator('.picker-popup');
  await popup.waitFor();
  const [name, year] = (await popup.locator('.picker-title').textContent()).split(' ');
  const shownYear = Number(year.replace(/[۰-۹]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'.indexOf(d)));
  let steps = (j.jy - shownYear) * 12 + (j.jm - (MONTHS.indexOf(name) + 1));
  while (steps !== 0) {
    await popup.locator(steps > 0 ? 'button[aria-label="ماه بعد"]' : 'button[aria-label="ماه قبل"]').click();
    steps += steps > 0 ? -1 : 1;
  }
  await popup.locator(`.picker-day[data-day="${j.jd}"]`).click();
  await popup.waitFor({ state: 'detached' });
}

async function pickTime(page, field, hour, minute) {
  await page.click(`#${field}_display`);
  const popup = page.locator('.picker-popup');
  await popup.waitFor();
  await popup.locator('select').nth(0).selectOption(String(hour));
  await popup.locator('select').nth(1).selectOption(String(minute));
  await popup.locator('button', { hasText: 'تایید' }).click();
  await popup.waitFor({ state: 'detached' });
}

async function search(page) {
  const answer = waitForAnswer(page, '/api/callcenter/messages/search');
  await page.click('#ccSearchBtn');
  const res = await answer;
  return { sent: res.request().postDataJSON(), answer: await res.json() };
}

test('the first load lists page 1 of all tables newest first with the count line and paging', async () => {
  const { context, page, problems, first } = await ccPage();
  const params = new URL(first.url()).searchParams;
  assert.deepEqual(Object.fromEntries(params), { page: '1', per_page: '50', sort_by: 'date', direction: 'desc' });
  const listed = await first.json();
  assert.ok(listed.total > 3 * PER_PAGE, `the demo holds several pages (${listed.total})`);
  await waitForRows(page, PER_PAGE);
  assert.deepEqual(await shownRows(page), expectedRows(listed.messages, 1));
  const starts = listed.messages.map((m) => m.start_date + m.start_time);
  assert.deepEqual(starts, [...starts].sort().reverse());
  assert.equal(await page.textContent('#ccMessageCount'), `کل: ${fa(listed.total)} پیام`);
  assert.equal(await page.textContent('#ccPagination .page-info'), `صفحه ۱ از ${fa(Math.ceil(listed.total / PER_PAGE))}`);
  assert.equal(await page.locator('#ccPagination button', { hasText: 'قبلی' }).count(), 0);
  assert.equal(await page.locator('#ccPagination button', { hasText: 'بعدی' }).count(), 1);
  assert.equal(await page.textContent('#ccMessagesTable th[data-col="date"] .sort-icon'), '▼');
  assert.equal(await page.textContent('#ccMessagesTable th[data-col="time"] .sort-icon'), '⇅');
  await page.waitForFunction(() => document.querySelectorAll('#cc_table option').length > 1);
  assert.deepEqual(await page.$$eval('#cc_table option', (o) => o.map((x) => [x.value, x.textContent])),
    [['', 'All Tables'], ['CallCenterMessage_1', 'CallCenterMessage_1'], ['CallCenterMessage_2', 'CallCenterMessage_2']]);
  assert.equal(await page.isHidden('#ccMapperPanel'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a search with a Jalali date range, a time range and the not-answered box', async () => {
  const { context, page, problems } = await ccPage();
  await waitForRows(page, PER_PAGE);
  const day = busyDay();
  await pickJalaliDate(page, 'cc_date_from', day.j);
  await pickJalaliDate(page, 'cc_date_to', day.j);
  await pickTime(page, 'cc_from', 8, 0);
  await pickTime(page, 'cc_to', 17, 30);
  assert.equal(await page.inputValue('#cc_date_from_display'), fa(`${day.j.jy}/${pad2(day.j.jm)}/${pad2(day.j.jd)}`));
  await page.check('#cc_not_answer');
  await page.fill('#cc_phone', '  ');

  const { sent, answer } = await search(page);
  assert.deepEqual(sent, {
    table: '', phone: '', date_from: day.iso, date_to: day.iso, from: '08:00', to: '17:30', direction: '',
    min_duration: '', max_duration: '', ext: '', is_not_answer: 1, page: 1, per_page: 50, sort_by: 'date', sort_order: 'desc',
  });
  assert.ok(answer.total > 0 && answer.total <= PER_PAGE, `not-answered messages of the busy day: ${answer.total}`);
  await waitForRows(page, answer.total);
  assert.deepEqual(await shownRows(page), expectedRows(answer.messages, 1));
  assert.ok(answer.messages.every((m) => m.is_not_answer && m.start_date === day.iso.replace(/-/g, '')));
  const times = await columnTexts(page, 3);
  assert.ok(times.every((t) => t >= '۰۸:۰۰:۰۰' && t <= '۱۷:۳۰:۵۹'), times.join(' '));
  assert.equal(await page.textContent('#ccMessageCount'), `کل: ${fa(answer.total)} پیام`);
  assert.equal(await page.textContent('#ccPagination'), '');

  // Unticking the box widens the same search.
  await page.uncheck('#cc_not_answer');
  const wider = await search(page);
  assert.equal(wider.sent.is_not_answer, null);
  assert.ok(wider.answer.total > answer.total);
  assert.deepEqual(problems, []);
  await context.close();
});

test('paging a search keeps its filters, and clearing returns to the listing', async () => {
  const { context, page, problems } = await ccPage();
  await waitForRows(page, PER_PAGE);
  const day = busyDay();
  await pickJalaliDate(page, 'cc_date_from', day.j);
  await pickJalaliDate(page, 'cc_date_to', day.j);
  await page.selectOption('#cc_table', 'CallCenterMessage_1');
  const first = await search(page);
  assert.ok(first.answer.total > PER_PAGE, `the busy day fills pages of the first table (${first.answer.total})`);
  await waitForRows(page, PER_PAGE);

  // A field changed after the search does not change its later pages.
  await page.fill('#cc_ext', '999');
  const next = waitForAnswer(page, '/api/callcenter/messages/search');
  await page.click('#ccPagination button:has-text("بعدی")');
  const second = await next;
  const sent = second.request().postDataJSON();
  assert.deepEqual({ ...sent, page: 1 }, first.sent);
  assert.equal(sent.page, 2);
  const answer = await second.json();
  await page.waitForFunction(() => document.querySelector('#ccMessagesBody tr.cc-row td').textContent === '۵۱');
  assert.deepEqual(await shownRows(page), expectedRows(answer.messages, 2));
  const pages = Math.ceil(first.answer.total / PER_PAGE);
  assert.equal(await page.textContent('#ccPagination .page-info'), `صفحه ۲ از ${fa(pages)}`);
  assert.equal(await page.locator('#ccPagination button', { hasText: 'قبلی' }).count(), 1);

  const back = waitForAnswer(page, '/api/callcenter/messages/search');
  await page.click('#ccPagination button:has-text("قبلی")');
  assert.equal((await back).request().postDataJSON().page, 1);

  const listing = waitForAnswer(page, '/api/callcenter/messages');
  await page.click('#ccClearBtn');
  assert.equal(new URL((await listing).url()).searchParams.get('page'), '1');
  for (const id of ['cc_phone', 'cc_ext', 'cc_date_from', 'cc_date_to', 'cc_date_from_display', 'cc_from', 'cc_table']) {
    assert.equal(await page.inputValue(`#${id}`), '', id);
  }
  assert.equal(await page.isChecked('#cc_not_answer'), false);
  await page.waitForFunction(() => document.querySelector('#ccMessagesBody tr.cc-row td').textContent === '۱');
  assert.deepEqual(problems, []);
  await context.close();
});

test('clicking the date heading twice sorts ascending, then descending again', async () => {
  const { context, page, problems } = await ccPage();
  await waitForRows(page, PER_PAGE);
  const heading = page.locator('#ccMessagesTable th[data-col="date"]');

  let answer = waitForAnswer(page, '/api/callcenter/messages');
  await heading.click();
  let res = await answer;
  assert.equal(new URL(res.url()).searchParams.get('direction'), 'asc');
  assert.equal(new URL(res.url()).searchParams.get('page'), '1');
  const ascending = await res.json();
  await page.waitForFunction((first) => document.querySelector('#ccMessagesBody tr.cc-row td:nth-child(2)').textContent === first,
    shownDate(ascending.messages[0].start_date));
  assert.deepEqual(await shownRows(page), expectedRows(ascending.messages, 1));
  const starts = ascending.messages.map((m) => m.start_date + m.start_time);
  assert.deepEqual(starts, [...starts].sort());
  assert.equal(await heading.locator('.sort-icon').textContent(), '▲');
  assert.equal(await heading.getAttribute('class'), 'sortable active');

  answer = waitForAnswer(page, '/api/callcenter/messages');
  await heading.click();
  res = await answer;
  assert.equal(new URL(res.url()).searchParams.get('direction'), 'desc');
  assert.equal(await heading.locator('.sort-icon').textContent(), '▼');

  // Another heading sorts by its key, descending, and the date heading loses its mark.
  answer = waitForAnswer(page, '/api/callcenter/messages');
  await page.click('#ccMessagesTable th[data-col="duration"]');
  res = await answer;
  assert.equal(new URL(res.url()).searchParams.get('sort_by'), 'duration');
  assert.equal(new URL(res.url()).searchParams.get('direction'), 'desc');
  assert.equal(await heading.locator('.sort-icon').textContent(), '⇅');
  assert.deepEqual(problems, []);
  await context.close();
});

test('caller ids holding markup show as text', async () => {
  const { context, page, problems } = await ccPage();
  await waitForRows(page, PER_PAGE);
  await page.fill('#cc_phone', '<');
  const { answer } = await search(page);
  assert.equal(answer.total, 3);
  await waitForRows(page, 3);
  const callerIds = await columnTexts(page, 6);
  assert.deepEqual(callerIds.sort(), answer.messages.map((m) => fa(m.caller_id)).sort());
  assert.ok(callerIds.some((text) => text.includes('<img')), callerIds.join(' '));
  assert.equal(await page.locator('#ccMessagesBody b, #ccMessagesBody img, #ccMessagesBody script').count(), 0);
  await screenshot(page, 'callcenter-markup');

  await page.click('#ccMessagesBody tr.cc-row >> nth=0');
  await page.locator('#ccMapperPanel').waitFor();
  assert.equal(await page.locator('#ccMessageDetails img, #ccMessageDetails b, #ccMessageDetails script').count(), 0);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('clicking the last row of a page opens that message in the call panel', async () => {
  const { context, page, problems, first } = await ccPage();
  await waitForRows(page, PER_PAGE);
  const last = (await first.json()).messages[PER_PAGE - 1];
  const mapped = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/callcenter/map');
  await page.click(`#ccMessagesBody tr.cc-row >> nth=${PER_PAGE - 1}`);
  const res = await mapped;
  assert.equal(res.status(), 200);
  const sent = res.request().postDataJSON();
  assert.deepEqual(sent, {
    message_id: last.message_id, co: last.co, start_date: last.start_date, start_time: last.start_time,
    duration: last.duration, direction: last.direction, call_number: last.call_number, caller_id: last.caller_id,
    is_not_answer: last.is_not_answer, ext: last.ext, call_id: last.call_id,
  });
  const answer = await res.json();
  assert.equal(await page.isVisible('#ccMapperPanel'), true);
  const pairs = await page.$$eval('#ccMessageDetails .cc-detail', (items) =>
    items.map((item) => [item.querySelector('dt').textContent, item.querySelector('dd').textContent]));
  const minutes = Math.floor(last.duration / 60);
  const words = last.duration === 0 ? '0 ثانیه' : minutes ? `${minutes} دقیقه ${last.duration % 60} ثانیه` : `${last.duration} ثانیه`;
  const or = (value) => (value ? fa(value) : '-');
  assert.deepEqual(pairs, [
    ['تاریخ', shownDate(last.start_date)], ['ساعت', shownTime(last.start_time)], ['مدت', words],
    ['جهت', last.direction === 0 ? 'ورودی' : 'خروجی'], ['شماره تماس', or(last.call_number)],
    ['شماره گوینده', or(last.caller_id)], ['داخلی', or(last.ext)], ['شرکت', or(last.co)],
    ['نام', last.phonebook_name || '-'], ['کامنت', last.comment || '-'],
  ]);
  await mappingShown(page);
  if (answer.matched_calls.length === 0) {
    assert.equal(await page.textContent('#ccMatchedCallsBody'), 'هیچ تماس یافت نشد');
  } else {
    assert.equal(await page.locator('#ccMatchedCallsBody tr').count(), answer.matched_calls.length);
  }
  assert.equal(await page.isHidden('#ccTimeShiftInfo'), !(answer.shifts && answer.shifts.offset_seconds));
  assert.equal(await page.locator('#ccMessagesBody tr.selected').count(), 1);

  await page.click('#ccCloseMapper');
  assert.equal(await page.isHidden('#ccMapperPanel'), true);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('an error answer shows the error row with the server text, never an empty result', async () => {
  const { context, page } = await ccPage();
  await waitForRows(page, PER_PAGE);
  await page.route((url) => url.pathname === '/api/callcenter/messages', (route) => route.fulfill({
    status: 500, contentType: 'application/json', body: JSON.stringify({ error: 'database is down' }),
  }));
  await page.click('#ccMessagesTable th[data-col="time"]');
  await page.waitForFunction(() => document.querySelector('#ccMessagesBody tr.cc-error-row'));
  assert.equal(await page.textContent('#ccMessagesBody'), 'خطا در بارگذاری پیامها — database is down');
  assert.equal(await page.textContent('#ccMessageCount'), '');
  assert.equal(await page.textContent('#ccPagination'), '');

  await page.route('**/api/callcenter/messages/search', (route) => route.abort());
  await page.click('#ccSearchBtn');
  await page.waitForFunction(() => document.querySelector('#ccMessagesBody').textContent === 'خطا در جستجو');
  await page.unroute('**/api/callcenter/messages/search');

  // The server's own refusal of a date the pickers would never write (a date input takes no such
  // value, so the request is changed on its way).
  await page.route((url) => url.pathname === '/api/callcenter/messages/search', (route) => route.continue({
    postData: JSON.stringify({ ...route.request().postDataJSON(), date_from: '2024/03/05' }),
  }));
  await page.click('#ccSearchBtn');
  await page.waitForFunction(() => document.querySelector('#ccMessagesBody').textContent.startsWith('خطا در جستجو — تاریخ'));
  await screenshot(page, 'callcenter-error');
  assert.equal(await page.textContent('#ccSearchBtn'), 'جستجو');
  assert.equal(await page.isEnabled('#ccSearchBtn'), true);
  await context.close();
});

test('durations in words, a date that does not convert, and exactly one page without paging', async () => {
  const { context, page, problems, first } = await ccPage();
  await waitForRows(page, PER_PAGE);
  const template = (await first.json()).messages[0];
  const messages = Array.from({ length: PER_PAGE }, (_, i) => ({ ...template, duration: 7 + i }));
  messages[0] = { ...template, duration: 125 };
  messages[1] = { ...template, duration: 0 };
  messages[2] = { ...template, duration: 60, start_date: '2024', start_time: '', caller_id: '', co: '' };
  await page.route((url) => url.pathname === '/api/callcenter/messages', (route) => route.fulfill({
    status: 200, contentType: 'application/json',
    body: JSON.stringify({ messages, total: PER_PAGE, page: 1, per_page: PER_PAGE, has_more: false }),
  }));
  await page.click('#ccMessagesTable th[data-col="duration"]');
  await page.waitForFunction(() => document.querySelector('#ccMessagesBody tr.cc-row td:nth-child(5)').textContent === '۲ دقیقه ۵ ثانیه');
  const durations = await columnTexts(page, 5);
  assert.deepEqual(durations.slice(0, 4), ['۲ دقیقه ۵ ثانیه', '۰ ثانیه', '۱ دقیقه ۰ ثانیه', '۱۰ ثانیه']);
  const third = await page.$$eval('#ccMessagesBody tr.cc-row:nth-child(3) td', (cells) => cells.map((c) => c.textContent));
  assert.deepEqual([third[1], third[2], third[5], third[8]], ['۲۰۲۴', '', '-', '-']);
  assert.equal(await page.textContent('#ccMessageCount'), 'کل: ۵۰ پیام');
  assert.equal(await page.textContent('#ccPagination'), '');
  assert.deepEqual(problems, []);
  await context.close();
});

const SLIDE_MS = 400;  // the drawer's slide when the width crosses the phone layout

// Resolves once the element has stayed in one place for a moment: a smooth scroll has ended.
async function settled(locator) {
  await locator.evaluate((el) => new Promise((resolve) => {
    let last = NaN;
    const tick = () => {
      const top = el.getBoundingClientRect().top;
      if (top === last) resolve();
      else {
        last = top;
        setTimeout(tick, 100);
      }
    };
    tick();
  }));
}

test('the call-center page in both themes at every width', async () => {
  const { context, page, problems } = await ccPage({ viewport: { width: 1366, height: 900 } });
  await waitForRows(page, PER_PAGE);
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: width < 500 ? 844 : 900 });
      await page.waitForTimeout(SLIDE_MS);
      await page.evaluate(() => { document.querySelector('.content').scrollTo(0, 0); window.scrollTo(0, 0); });
      if (width < 500) {
        // On a phone the form folds behind its header, and the table turns into cards.
        assert.equal(await page.isVisible('#ccSearchForm'), false);
        assert.equal(await page.isVisible('#ccMessagesTable thead'), false);
        await screenshot(page, `callcenter-${theme}-${width}`);
        await page.click('#ccFilterToggle');
        assert.equal(await page.isVisible('#ccSearchForm'), true);
        await screenshot(page, `callcenter-${theme}-${width}-form`);
        await page.click('#ccFilterToggle');
      } else {
        // Below 1024 pixels, beside the sidebar, the messages are cards of three columns.
        assert.equal(await page.isVisible('#ccMessagesTable thead'), width >= 1024, `${width}`);
        await screenshot(page, `callcenter-${theme}-${width}`);
      }
      const sideways = await page.evaluate(() => {
        const boxes = [document.documentElement, document.querySelector('.content'),
          document.querySelector('#ccMessagesTable').parentElement];
        return Math.max(...boxes.map((box) => box.scrollWidth - box.clientWidth));
      });
      assert.equal(sideways, 0, `${theme} ${width}: the list scrolls sideways`);
    }
    await page.setViewportSize({ width: 1366, height: 900 });
    await page.click('#ccMessagesBody tr.cc-row >> nth=2');
    await mappingShown(page);
    await settled(page.locator('#ccMapperPanel'));
    await screenshot(page, `callcenter-${theme}-1366-panel`);
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(SLIDE_MS);
    await page.locator('#ccMapperPanel').scrollIntoViewIfNeeded();
    await settled(page.locator('#ccMapperPanel'));
    await screenshot(page, `callcenter-${theme}-390-panel`);
    await page.click('#ccCloseMapper');
    await page.setViewportSize({ width: 1366, height: 900 });
    await page.click('#themeToggle');
  }
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

// The outside party's number of a message, by which a search brings it up.
function outsideNumber(m) {
  return m.direction === 0 ? m.caller_id : m.call_number;
}

// Messages, newest first, with the call the recorder matched (whose recording is on the share),
// with candidates only, and without any call, each with its mapping answer.
async function messagesByMatch(page) {
  const found = {};
  for (let pageNumber = 1; pageNumber <= 10; pageNumber++) {
    const listed = await api(page, 'GET', `/api/callcenter/messages?page=${pageNumber}&per_page=500`);
    for (const m of listed.messages) {
      if (!m.co || !/^[0-9]{5,}$/.test(outsideNumber(m) || '')) continue;
      if (m.call_id ? found.exact : found.candidates && found.none) continue;
      const answer = await api(page, 'POST', '/api/callcenter/map', { co: m.co, start_date: m.start_date,
        start_time: m.start_time, call_number: m.call_number, caller_id: m.caller_id, call_id: m.call_id });
      if (found[answer.match]) continue;
      if (answer.match === 'exact') {
        const call = answer.matched_calls[0];
        const check = await api(page, 'POST', '/api/audio/check', { items: [{ call_id: call.call_id, table: call.table }] });
        if (check.available[`${call.call_id}|${call.table}`] !== true) continue;
      }
      found[answer.match] = { message: m, answer };
      if (found.exact && found.candidates && found.none) return found;
    }
    if (!listed.has_more) break;
  }
  return found;
}

// Searches by the message's number and answers the message's row index in the result.
async function showMessage(page, m) {
  await page.fill('#cc_phone', outsideNumber(m));
  const { answer } = await search(page);
  await waitForRows(page, answer.messages.length);
  const index = answer.messages.findIndex((other) => other.message_id === m.message_id &&
    other.start_date === m.start_date && other.start_time === m.start_time);
  assert.ok(index >= 0, `the search by ${outsideNumber(m)} lists the message`);
  return index;
}

test('clicking a message shows the call the recorder matched, and its play button plays the recording', async () => {
  const { context, page, problems } = await ccPage({ viewport: { width: 1366, height: 900 } });
  await waitForRows(page, PER_PAGE);
  const found = await messagesByMatch(page);
  assert.ok(found.exact, 'the demo holds a message the recorder matched to a playable call');

  const { message, answer } = found.exact;
  const call = answer.matched_calls[0];
  const index = await showMessage(page, message);
  await page.click(`#ccMessagesBody tr.cc-row >> nth=${index}`);
  await mappingShown(page);
  const rows = page.locator('#ccMatchedCallsBody tr');
  assert.equal(await rows.count(), 1);
  assert.equal(await rows.locator('.cc-matched').textContent(), 'تطبیق ضبط‌کننده');
  assert.equal(await rows.locator('.cc-candidate').count(), 0);
  const cells = await rows.locator('td').allTextContents();
  assert.equal(cells[0], shownDate(call.start_save_date_gregorian));
  assert.equal(cells[1], shownTime(call.start_save_time));

  const button = rows.locator('button.cc-play');
  assert.equal(await button.getAttribute('data-call-id'), call.call_id);
  const played = page.waitForRequest((req) => new URL(req.url()).pathname === '/api/played');
  const streamed = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/stream');
  await button.click();
  assert.ok([200, 206].includes((await streamed).status()));
  assert.deepEqual((await played).postDataJSON(), { call_id: call.call_id, table: call.table });
  await page.waitForFunction(() => {
    const audio = document.querySelector('#ccAudio');
    return !audio.hidden && !audio.paused && audio.currentTime > 0;
  });
  assert.equal(await button.textContent(), '⏸');
  await button.click();
  await page.waitForFunction(() => document.querySelector('#ccAudio').paused);
  assert.equal(await button.textContent(), '▶');
  assert.equal(await page.isHidden('#ccPlayError'), true);
  await page.locator('#ccMapperPanel').scrollIntoViewIfNeeded();
  await settled(page.locator('#ccMapperPanel'));
  await screenshot(page, 'callcenter-map-light-1366-matched');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForTimeout(SLIDE_MS);
  await page.locator('#ccMatchedCallsTable').scrollIntoViewIfNeeded();
  await settled(page.locator('#ccMatchedCallsTable'));
  await screenshot(page, 'callcenter-map-light-390-matched');
  await page.setViewportSize({ width: 1366, height: 900 });
  await page.waitForTimeout(SLIDE_MS);

  // Another message stops the recording and shows its own calls.
  await page.click('#ccClearBtn');
  await waitForRows(page, PER_PAGE);
  await page.click('#ccMessagesBody tr.cc-row >> nth=0');
  assert.equal(await page.isHidden('#ccAudio'), true);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('candidates are labelled as such with their shift, nearest first, in both themes and on a phone', async () => {
  const { context, page, problems } = await ccPage({ viewport: { width: 1366, height: 900 } });
  await waitForRows(page, PER_PAGE);
  const found = await messagesByMatch(page);
  assert.ok(found.candidates, 'the demo holds a message with candidates only');
  assert.ok(found.none, 'the demo holds a message that finds no call');

  await page.click(`#ccMessagesBody tr.cc-row >> nth=${await showMessage(page, found.none.message)}`);
  await mappingShown(page);
  assert.equal(await page.textContent('#ccMatchedCallsBody'), 'هیچ تماس یافت نشد');

  const { message, answer } = found.candidates;
  await page.click(`#ccMessagesBody tr.cc-row >> nth=${await showMessage(page, message)}`);
  await mappingShown(page);
  const rows = page.locator('#ccMatchedCallsBody tr');
  assert.equal(await rows.count(), answer.matched_calls.length);
  const labels = await rows.locator('.cc-match-cell').allTextContents();
  answer.matched_calls.forEach((call, i) => {
    const words = `${fa(Math.abs(call.shift_seconds))} ثانیه${call.shift_seconds > 0 ? ' بعد' : call.shift_seconds < 0 ? ' قبل' : ''}`;
    assert.equal(labels[i], `نامزد${words}`);
  });
  assert.equal(await rows.locator('.cc-matched').count(), 0);

  for (const theme of ['light', 'dark']) {
    await page.setViewportSize({ width: 1366, height: 900 });
    await page.waitForTimeout(SLIDE_MS);
    await page.locator('#ccMapperPanel').scrollIntoViewIfNeeded();
    await settled(page.locator('#ccMapperPanel'));
    await screenshot(page, `callcenter-map-${theme}-1366-candidates`);
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(SLIDE_MS);
    await page.locator('#ccMatchedCallsTable').scrollIntoViewIfNeeded();
    await settled(page.locator('#ccMatchedCallsTable'));
    await screenshot(page, `callcenter-map-${theme}-390-candidates`);
    if (theme === 'light') {
      await page.setViewportSize({ width: 1366, height: 900 });
      await page.click('#themeToggle');
    }
  }
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
