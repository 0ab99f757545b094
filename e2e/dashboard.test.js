// The dashboard on the demo data: every period tab draws the cards and charts with Persian digits
// and Jalali captions; a range picked in the Jalali pickers; the empty range, the over-long
// range and its message; the drop-alert banner of the demo's silenced channel; only the latest
// of quickly clicked ranges drawn; the full-screen view; answers with markup in names, unknown
// types and a single bucket drawn as text; and the look of the page in both themes and sizes.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const jalaali = require('jalaali-js');
const { ACCOUNTS, useStack, login, screenshot, holdRequests } = require('./harness');

const stack = useStack();

const MONTHS = ['فروردین', 'اردیبهشت', 'خرداد', 'تیر', 'مرداد', 'شهریور', 'مهر', 'آبان', 'آذر', 'دی', 'بهمن', 'اسفند'];

function fa(value) {
  return String(value).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

function iso(date) {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

function daysAgo(days) {
  const date = new Date();
  date.setDate(date.getDate() - days);
  return iso(date);
}

// "۵ فروردین ۱۴۰۳" for a Gregorian YYYY-MM-DD.
function jalaliLong(text) {
  const [y, m, d] = text.split('-').map(Number);
  const j = jalaali.toJalaali(y, m, d);
  return `${fa(j.jd)} ${MONTHS[j.jm - 1]} ${fa(j.jy)}`;
}

function grouped(n) {
  return fa(String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '٬'));
}

async function dashboardPage(options = {}) {
  const handle = await stack.newPage(options);
  // The alerts request goes out first; both answers are waited for.
  const alerts = handle.page.waitForResponse((res) => new URL(res.url()).pathname === '/api/dashboard/alerts');
  const week = waitForStatistics(handle.page);
  await login(handle.page, ACCOUNTS.operator.user, ACCOUNTS.operator.password);
  handle.alerts = await (await alerts).json();
  handle.week = await week;
  await handle.page.waitForSelector('#dashLoading[hidden]', { state: 'attached' });
  return handle;
}

// The next statistics answer the page receives, with the range it asked for.
async function waitForStatistics(page) {
  const res = await page.waitForResponse((r) => new URL(r.url()).pathname === '/api/dashboard');
  const url = new URL(res.url());
  return { from: url.searchParams.get('from'), to: url.searchParams.get('to'), status: res.status(), body: await res.json() };
}

async function cardTexts(page) {
  return page.$$eval('#kpiGrid .kpi-card', (cards) => cards.map((card) => ({
    label: card.querySelector('.kpi-label').textContent,
    value: card.querySelector('.kpi-value').textContent,
    sub: card.querySelector('.kpi-sub') ? card.querySelector('.kpi-sub').textContent : '',
  })));
}

// What the page shows of an answer: the range caption, the cards and the charts.
async function expectDrawn(page, answer) {
  assert.equal(await page.textContent('#dashRangeLabel'), `${jalaliLong(answer.from)} تا ${jalaliLong(answer.to)}`);
  const cards = await cardTexts(page);
  assert.deepEqual(cards.map((c) => c.label),
    ['تعداد تماسها', 'تعداد سرورهای ضبط', 'مجموع مدت مکالمات', 'میانگین هر تماس', 'تماسهای بیپاسخ', 'پرتحرکترین کانال']);
  const summary = answer.summary;
  assert.equal(cards[0].value, grouped(summary.total_calls));
  assert.equal(cards[1].value, grouped(answer.by_server.length));
  assert.equal(cards[4].value, grouped(summary.missed_calls));
  assert.equal(cards[4].sub, `${fa(Math.round(summary.missed_calls * 100 / summary.total_calls))}٪ از کل تماسها`);
  assert.equal(cards[5].value, summary.top_channel.name);
  assert.equal(cards[5].sub, `${grouped(summary.top_channel.calls)} تماس`);
  assert.equal(await page.isVisible('#dashContent'), true);
  assert.equal(await page.isVisible('#dashEmpty'), false);

  // The series: one point per bucket, captions in Persian digits.
  assert.equal(await page.locator('#chartCalls circle').count(), answer.series.length);
  assert.equal(await page.locator('#chartDuration rect[rx]').count(), answer.series.length);
  const captions = await page.$$eval('#chartCalls text, #chartDuration text, #chartWeekday text',
    (texts) => texts.map((t) => t.textContent));
  assert.ok(captions.length > 5);
  for (const caption of captions) assert.doesNotMatch(caption, /[0-9]/, caption);
  assert.equal(await page.locator('#chartTypes .ring-legend li').count(), answer.by_type.length);
  assert.equal(await page.locator('#chartChannels .hbar').count(), answer.by_channel.length);
  assert.equal(await page.locator('#chartServers .hbar').count(), answer.by_server.length);
  assert.equal(await page.isVisible('#weekdayCard'), answer.by_weekday.length === 7);
  // Every number the page writes (names come from the installation and keep their digits).
  const numbers = await page.$$eval(
    '#kpiGrid .kpi-card:not(:last-child) .kpi-value, .kpi-sub, .hbar-value, .legend-value, .legend-share, ' +
    '#chartTypes text, #dashRangeLabel', (nodes) => nodes.map((n) => n.textContent));
  assert.ok(numbers.length > 10);
  for (const text of numbers) assert.doesNotMatch(text, /[0-9]/, text);
}

test('each period tab draws its range with Persian digits and Jalali captions', async () => {
  const { context, page, problems, week } = await dashboardPage();
  assert.deepEqual([week.from, week.to], [daysAgo(6), daysAgo(0)]);
  assert.equal(await page.getAttribute('#dashTabs button[data-range="week"]', 'aria-selected'), 'true');
  await expectDrawn(page, week.body);
  assert.equal(await page.textContent('#seriesSub'), 'روزانه');
  assert.equal(week.body.series.length, 7);
  const captions = await page.$$eval('#chartCalls text', (texts) => texts.map((t) => t.textContent));
  const [y, m, d] = daysAgo(6).split('-').map(Number);
  const first = jalaali.toJalaali(y, m, d);
  assert.ok(captions.includes(fa(`${first.jd}/${pad2(first.jm)}`)), captions.join(' '));

  const expected = {
    day: [daysAgo(0), daysAgo(0), 'ساعتبهساعت', 24],
    month: [daysAgo(29), daysAgo(0), 'روزانه', 30],
    year: [`${new Date().getFullYear()}-01-01`, daysAgo(0), null, null],
  };
  for (const [range, [from, to, caption, buckets]] of Object.entries(expected)) {
    const answer = waitForStatistics(page);
    await page.click(`#dashTabs button[data-range="${range}"]`);
    const got = await answer;
    assert.deepEqual([got.from, got.to], [from, to], range);
    await page.waitForSelector('#dashLoading[hidden]', { state: 'attached' });
    if (got.body.summary.total_calls === 0) continue;  // the first hours of a new day or year
    await expectDrawn(page, got.body);
    if (caption) assert.equal(await page.textContent('#seriesSub'), caption, range);
    if (buckets) assert.equal(got.body.series.length, buckets, range);
  }
  assert.equal(await page.isVisible('#dashCustom'), false);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a range picked in the Jalali pickers, an empty one, and an over-long one', async () => {
  const { context, page, problems } = await dashboardPage();
  let answer = waitForStatistics(page);
  await page.click('#dashTabs button[data-range="custom"]');
  let got = await answer;
  assert.deepEqual([got.from, got.to], [daysAgo(6), daysAgo(0)]);
  assert.equal(await page.isVisible('#dashCustom'), true);
  const today = jalaali.toJalaali(new Date());
  assert.equal(await page.inputValue('#dash_to_display'), fa(`${today.jy}/${pad2(today.jm)}/${pad2(today.jd)}`));

  // From the first day of the previous Jalali month, through today.
  await page.click('#dash_from_display');
  const popup = page.locator('.picker-popup');
  await popup.locator('button[aria-label="ماه قبل"]').click();
  await popup.locator('button[aria-label="ماه قبل"]').click();
  await popup.locator('.picker-day[data-day="1"]').click();
  await popup.waitFor({ state: 'detached' });
  const start = today.jm > 2 ? { jy: today.jy, jm: today.jm - 2 } : { jy: today.jy - 1, jm: today.jm + 10 };
  const g = jalaali.toGregorian(start.jy, start.jm, 1);
  const from = `${g.gy}-${pad2(g.gm)}-${pad2(g.gd)}`;
  assert.equal(await page.inputValue('#dash_from'), from);
  answer = waitForStatistics(page);
  await page.click('#dashApply');
  got = await answer;
  assert.deepEqual([got.from, got.to], [from, daysAgo(0)]);
  await page.waitForSelector('#dashLoading[hidden]', { state: 'attached' });
  await expectDrawn(page, got.body);
  assert.equal(await page.textContent('#dashRangeLabel'), `${fa(1)} ${MONTHS[start.jm - 1]} ${fa(start.jy)} تا ${jalaliLong(daysAgo(0))}`);

  // Three years back: no calls in the demo then.
  await page.click('#dash_to_display');
  for (let i = 0; i < 3; i += 1) await popup.locator('button[aria-label="سال قبل"]').click();
  await popup.locator('.picker-day[data-day="10"]').click();
  await page.click('#dash_from_display');
  for (let i = 0; i < 3; i += 1) await popup.locator('button[aria-label="سال قبل"]').click();
  await popup.locator('.picker-day[data-day="1"]').click();
  answer = waitForStatistics(page);
  await page.click('#dashApply');
  got = await answer;
  await page.waitForSelector('#dashLoading[hidden]', { state: 'attached' });
  assert.equal(got.body.summary.total_calls, 0);
  assert.equal(await page.isVisible('#dashEmpty'), true);
  assert.equal(await page.textContent('#dashEmpty'), 'در بازهٔ انتخابی تماسی ثبت نشده است.');
  assert.equal(await page.isVisible('#dashContent'), false);
  assert.equal(await page.isVisible('#kpiGrid'), true);
  const cards = await cardTexts(page);
  assert.deepEqual(cards.map((c) => c.value), ['۰', fa(got.body.by_server.length), '۰ ثانیه', '۰ ثانیه', '۰', '—']);
  await screenshot(page, 'dashboard-empty');

  // Six years before the to-date: refused with the server's message.
  await page.click('#dash_from_display');
  for (let i = 0; i < 6; i += 1) await popup.locator('button[aria-label="سال قبل"]').click();
  await popup.locator('.picker-day[data-day="1"]').click();
  answer = waitForStatistics(page);
  await page.click('#dashApply');
  got = await answer;
  assert.equal(got.status, 400);
  await page.waitForSelector('#dashError:not([hidden])');
  assert.equal(await page.textContent('#dashError'), '❌ محدوده انتخابی بیش از ۵ سال است');
  assert.equal(await page.isVisible('#dashContent'), false);
  assert.equal(await page.isVisible('#kpiGrid'), false);
  assert.equal(await page.isVisible('#dashEmpty'), false);
  await screenshot(page, 'dashboard-too-long');

  // Two years up to today: calls, but no weekday card.
  await page.click('#dash_to_display');
  await popup.locator('button', { hasText: 'امروز' }).click();
  await page.click('#dash_from_display');
  for (let i = 0; i < 7; i += 1) await popup.locator('button[aria-label="سال بعد"]').click();
  await popup.locator('.picker-day[data-day="1"]').click();
  answer = waitForStatistics(page);
  await page.click('#dashApply');
  got = await answer;
  await page.waitForSelector('#dashLoading[hidden]', { state: 'attached' });
  assert.equal(got.body.granularity, 'month');
  assert.equal(await page.isVisible('#dashError'), false);
  await expectDrawn(page, got.body);
  assert.equal(await page.isVisible('#weekdayCard'), false);
  assert.deepEqual(problems.filter((p) => !p.includes('400')), []);
  await context.close();
});

test('the alert banner names the demo channels whose calls fell, and closes', async () => {
  const { context, page, problems, alerts } = await dashboardPage();
  assert.equal(alerts.ok, true);
  assert.ok(alerts.alerts.length >= 1, JSON.stringify(alerts));
  await page.waitForSelector('#dashAlerts:not([hidden])');
  assert.equal(await page.textContent('#dashAlertsText'),
    `در ۷ روز گذشته (از ${jalaliLong(alerts.recent_from)} تا ${jalaliLong(alerts.recent_to)}) نسبت به هفتهٔ قبل، ` +
    'میانگین تعداد تماسهای روزانهٔ کانالهای زیر بهطور محسوسی کاهش یافته است:');
  const perDay = (calls) => fa(calls % 7 === 0 ? String(calls / 7) : (calls / 7).toFixed(1));
  const chips = await page.$$eval('#dashAlertsChips .dash-chip', (nodes) => nodes.map((n) => n.textContent));
  assert.deepEqual(chips, alerts.alerts.map((a) =>
    `«${a.name}» — از ${perDay(a.prev_calls)} به ${perDay(a.recent_calls)} تماس در روز (${fa(a.drop_pct)}٪ کاهش)`));
  await page.click('#dashAlertsClose');
  assert.equal(await page.isVisible('#dashAlerts'), false);
  // Another period does not bring it back.
  const answer = waitForStatistics(page);
  await page.click('#dashTabs button[data-range="month"]');
  await answer;
  assert.equal(await page.isVisible('#dashAlerts'), false);
  assert.deepEqual(problems, []);
  await context.close();
});

test('only the latest of quickly clicked ranges is drawn', async () => {
  const { context, page, problems } = await dashboardPage();
  // The day's answer is held back until the month's has been drawn.
  const release = await holdRequests(page, (url) => url.pathname === '/api/dashboard' && url.searchParams.get('from') === url.searchParams.get('to'));
  await page.click('#dashTabs button[data-range="day"]');
  const month = waitForStatistics(page);
  await page.click('#dashTabs button[data-range="month"]');
  const got = await month;
  await page.waitForSelector('#dashLoading[hidden]', { state: 'attached' });
  const day = page.waitForResponse((res) => new URL(res.url()).searchParams.get('from') === daysAgo(0));
  release();
  await day;
  await page.waitForTimeout(300);
  assert.equal(await page.textContent('#dashRangeLabel'), `${jalaliLong(got.from)} تا ${jalaliLong(got.to)}`);
  assert.equal((await cardTexts(page))[0].value, grouped(got.body.summary.total_calls));
  assert.equal(await page.locator('#chartCalls circle').count(), 30);
  assert.equal(await page.getAttribute('#dashTabs button[data-range="month"]', 'aria-selected'), 'true');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a chart opens full screen with its caption and closes with Escape or a click outside', async () => {
  const { context, page, problems, week } = await dashboardPage();
  await page.click('#chartCalls');
  await page.waitForSelector('#chartModal:not([hidden])');
  assert.equal(await page.textContent('#chartModalTitle'), 'تعداد تماسها در طول زمان — روزانه');
  assert.equal(await page.locator('#chartModalBody circle').count(), week.body.series.length);
  const width = await page.$eval('#chartModalBody svg', (svg) => Number(svg.getAttribute('width')));
  assert.ok(width > 600, String(width));
  await page.hover('#chartModalBody .chart-band >> nth=3');
  await page.waitForSelector('#chartTooltip:not([hidden])');
  assert.match(await page.textContent('#chartTooltip'), /تماس/);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#chartModal'), false);

  await page.click('.chart-expand[data-chart="chartChannels"]');
  assert.equal(await page.textContent('#chartModalTitle'), 'پرتحرکترین کانالها');
  assert.equal(await page.locator('#chartModalBody .hbars-stacked .hbar').count(), week.body.by_channel.length);
  await page.mouse.click(5, 5);
  assert.equal(await page.isVisible('#chartModal'), false);
  assert.deepEqual(problems, []);
  await context.close();
});

// Answers the page might get from other installations, served in place of the server's.
test('names with markup, unknown types, a single bucket and slow alerts are drawn as text', async () => {
  const handle = await stack.newPage();
  const { page, context, problems } = handle;
  const answer = {
    from: '2024-03-20', to: '2024-03-20', granularity: 'year',
    summary: { total_calls: 12, total_duration_sec: 3725, avg_duration_sec: 310, missed_calls: 3,
      top_channel: { id: 4, name: '<img src=x onerror=alert(1)>', calls: 7, duration_sec: 100 } },
    series: [{ key: '2024', calls: 12, duration_sec: 3725 }],
    by_type: [{ key: 'Incoming_Call', calls: 5, duration_sec: 1 }, { key: 'Incoming', calls: 4, duration_sec: 1 },
      { key: 'Fax_Call', calls: 3, duration_sec: 1 }],
    by_channel: [{ id: 4, name: '<img src=x onerror=alert(1)>', calls: 7, duration_sec: 100 }],
    by_server: [{ id: 1, name: '<b>srv</b>', calls: 12, duration_sec: 3725 }],
    by_weekday: [],
  };
  const alerts = { ok: true, prev_from: '2024-03-07', prev_to: '2024-03-13', recent_from: '2024-03-14', recent_to: '2024-03-20',
    alerts: [{ channel_id: 4, name: '<i>Line</i>', prev_calls: 10, recent_calls: 3, drop_pct: 70 }] };
  await page.route((url) => url.pathname === '/api/dashboard', (route) => route.fulfill({ json: answer }));
  await page.route((url) => url.pathname === '/api/dashboard/alerts', (route) => route.fulfill({ json: alerts }));
  await login(page, ACCOUNTS.operator.user, ACCOUNTS.operator.password);
  await page.waitForSelector('#dashContent:not([hidden])');
  await page.waitForSelector('#dashAlerts:not([hidden])');

  assert.equal(await page.textContent('#dashAlertsChips'), '«<i>Line</i>» — از ۱.۴ به ۰.۴ تماس در روز (۷۰٪ کاهش)');
  assert.equal(await page.locator('#dashAlerts i, #dashContent img, #dashContent b').count(), 0);
  assert.equal(await page.textContent('#chartChannels .hbar-label'), '<img src=x onerror=alert(1)>');
  assert.equal(await page.textContent('#chartServers .hbar-label'), '<b>srv</b>');
  assert.equal((await cardTexts(page))[5].value, '<img src=x onerror=alert(1)>');
  assert.equal((await cardTexts(page))[2].value, '۱ ساعت ۲ دقیقه');
  assert.equal((await cardTexts(page))[3].value, '۵ دقیقه ۱۰ ثانیه');
  assert.deepEqual(await page.$$eval('#chartTypes .legend-label', (n) => n.map((x) => x.textContent)),
    ['ورودی', 'ورودی', 'Fax_Call']);
  const dots = await page.$$eval('#chartTypes .legend-dot', (n) => n.map((x) => x.style.background));
  assert.deepEqual(dots, ['var(--chart-1)', 'var(--chart-1)', 'var(--chart-other)']);
  assert.equal(await page.isVisible('#weekdayCard'), false);
  // The single bucket stands in the middle of the chart.
  const middle = await page.$eval('#chartCalls svg', (svg) => {
    const dot = svg.querySelector('circle');
    return Math.abs(Number(dot.getAttribute('cx')) - Number(svg.getAttribute('width')) / 2) < 1;
  });
  assert.equal(middle, true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the page in both themes at desktop, laptop, tablet and phone width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const [width, height] of [[1366, 900], [1024, 800], [768, 1024], [390, 844]]) {
      const { context, page, problems } = await dashboardPage({ viewport: { width, height } });
      await page.evaluate((t) => localStorage.setItem('callSearchTheme', t), theme);
      const week = waitForStatistics(page);
      await page.reload();
      await week;
      await page.waitForSelector('#dashContent:not([hidden])');
      await page.waitForTimeout(200);
      assert.equal(await page.getAttribute('html', 'data-theme'), theme);
      // Nothing wider than the page.
      const overflow = await page.evaluate(() => document.querySelector('.content').scrollWidth -
        document.querySelector('.content').clientWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow}px too wide`);
      // Every bar of a list runs in a track of the same length, however wide its value.
      for (const chart of ['chartChannels', 'chartServers', 'chartServerDur']) {
        const tracks = await page.$$eval(`#${chart} .hbar-track`, (list) => list.map((t) => Math.round(t.getBoundingClientRect().width)));
        assert.ok(tracks.length > 0 && tracks.every((w) => w === tracks[0] && w > 0), `${theme} ${width} ${chart}: tracks ${tracks}`);
      }
      await screenshot(page, `dashboard-${theme}-${width}`);
      await page.evaluate(() => { const c = document.querySelector('.content'); c.scrollTop = c.scrollHeight; });
      await screenshot(page, `dashboard-${theme}-${width}-bottom`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  }
});
