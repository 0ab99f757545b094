// The maintenance page on the demo installation: the table lists, browsing a call table with a
// filter page by page, a reset action guarded by the typed word and the browser's dialog, the
// cache, the storage path rewrite and the exchange-line report. The database is read beside the
// server with the sqlite3 command.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { useStack, screenshot, holdRequests } = require('./harness');
const { demoSql, openAsAdmin, isLoadOf } = require('./settings_pages');

const WIDTHS = [1366, 1024, 768, 390];
const LIVE_TABLE = 'OfflineCallInfo_0Live';

const stack = useStack();
const sql = demoSql(stack);

function dbadminPage(options) {
  return openAsAdmin(stack, { pagePath: '/settings/dbadmin', isLoad: isLoadOf('/api/settings/dbadmin/tables') }, options);
}

function statusBox(page) {
  return page.$eval('#pageStatus', (box) => ({ hidden: box.hidden, className: box.className, text: box.textContent }));
}

async function waitForStatus(page, kind) {
  await page.waitForFunction((k) => document.getElementById('pageStatus').classList.contains(k), kind);
  return statusBox(page);
}

// Answers the next browser dialog and gives its text.
function answerDialog(page, accept) {
  return new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      const text = dialog.message();
      await (accept ? dialog.accept() : dialog.dismiss());
      resolve(text);
    });
  });
}

function options(page, id) {
  return page.$$eval(`#${id} option`, (list) => list.map((o) => o.value));
}

test('the page lists the tables of the database in its selects', async () => {
  const { page, context, problems } = await dbadminPage();
  assert.equal(await page.title(), 'تنظیمات — مدیریت دیتابیس');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'مدیریت دیتابیس');
  const callTables = sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'OfflineCallInfo%' ORDER BY name;")
    .split('\n');
  assert.deepEqual(await options(page, 'callinfoTable'), callTables);
  assert.deepEqual(await options(page, 'ccTable'), ['CallCenterMessage_1', 'CallCenterMessage_2']);
  assert.deepEqual(await options(page, 'browseTable'),
    [...callTables, 'CallCenterMessage_1', 'CallCenterMessage_2', 'VF_VFCache', 'OfflinePath']);
  assert.deepEqual(await page.$$eval('#actionSelect option', (list) => list.map((o) => o.value)),
    ['cartable', 'phonebook', 'encryption', 'fax', 'offlineprocess', 'offlineprocess_all', 'backup', 'archive',
      'ccmapper_callinfo', 'ccmapper_callcenter', 'ccdecoder', 'co_reset']);
  assert.equal((await statusBox(page)).hidden, true);
  assert.equal(await page.isHidden('#coCard'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('browsing a call table with a filter goes to page 2 and back', async () => {
  const table = 'OfflineCallInfo_1403';
  const filter = '09';
  const total = Number(sql(`SELECT COUNT(*) FROM ${table} WHERE CallNumbers LIKE '%${filter}%' OR CallerID LIKE '%${filter}%' ` +
    `OR PhoneBookName LIKE '%${filter}%';`));
  assert.ok(total > 50, `the demo needs more than one page of matches, has ${total}`);
  const pages = Math.ceil(total / 50);
  const { page, context, problems } = await dbadminPage();
  await page.selectOption('#browseTable', table);
  await page.fill('#browseFilter', filter);
  await Promise.all([
    page.waitForResponse((res) => res.url().includes('/api/settings/dbadmin/browse')),
    page.press('#browseFilter', 'Enter'),
  ]);
  await page.waitForFunction(() => !document.getElementById('browseInfo').textContent.includes('…'));
  assert.equal(await page.textContent('#browseInfo'), `${table} — ${total} سطر — صفحه 1 از ${pages}`);
  const columns = await page.$$eval('#browseGrid thead th', (list) => list.map((th) => th.textContent));
  assert.ok(columns.includes('CallNumbers') && columns.includes('CallID'), columns.join(','));
  assert.equal(await page.locator('#browseGrid tbody tr').count(), 50);

  const [request] = await Promise.all([
    page.waitForRequest((req) => req.url().includes('/api/settings/dbadmin/browse')),
    page.click('#browseNext'),
  ]);
  const query = new URL(request.url()).searchParams;
  assert.deepEqual([query.get('table'), query.get('page'), query.get('per_page'), query.get('filter')], [table, '2', '50', filter]);
  await page.waitForFunction((text) => document.getElementById('browseInfo').textContent === text,
    `${table} — ${total} سطر — صفحه 2 از ${pages}`);
  assert.equal(await page.locator('#browseGrid tbody tr').count(), Math.min(50, total - 50));
  // A NULL is shown as a muted word.
  assert.ok(await page.locator('#browseGrid tbody td span.muted', { hasText: 'NULL' }).count() > 0);

  await page.click('#browsePrev');
  await page.waitForFunction((text) => document.getElementById('browseInfo').textContent === text,
    `${table} — ${total} سطر — صفحه 1 از ${pages}`);
  // Page 1 has nothing before it: no request.
  let sent = false;
  page.on('request', (req) => { if (req.url().includes('/browse')) sent = true; });
  await page.click('#browsePrev');
  assert.equal(sent, false);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a reset asks for the typed word and the dialog, then shows the count', async () => {
  const rows = Number(sql(`SELECT COUNT(*) FROM ${LIVE_TABLE};`));
  sql(`UPDATE ${LIVE_TABLE} SET IsFax = 1;`);
  const { page, context, problems } = await dbadminPage();
  await page.selectOption('#callinfoTable', LIVE_TABLE);
  await page.selectOption('#actionSelect', 'fax');

  // A wrong word stops before the dialog.
  let dialogs = 0;
  const countDialogs = () => { dialogs += 1; };
  page.on('dialog', countDialogs);
  await page.fill('#reprocessConfirm', 'بلی');
  await page.click('#reprocessBtn');
  assert.deepEqual(await statusBox(page),
    { hidden: false, className: 'settings-status err', text: 'برای اجرا عبارت «بله» را در کادر تأیید تایپ کنید' });
  assert.equal(dialogs, 0);
  page.off('dialog', countDialogs);

  // Cancelling the dialog sends nothing.
  await page.fill('#reprocessConfirm', '  بله ');
  let sent = false;
  const watch = (req) => { if (req.url().includes('/reprocess')) sent = true; };
  page.on('request', watch);
  const cancelled = answerDialog(page, false);
  await page.click('#reprocessBtn');
  assert.equal(await cancelled, `اجرای عملیات روی «${LIVE_TABLE}»؟`);
  assert.equal(sent, false);
  page.off('request', watch);

  // Confirmed: the buttons wait for the answer.
  const release = await holdRequests(page, '**/api/settings/dbadmin/reprocess');
  const asked = answerDialog(page, true);
  const posted = page.waitForRequest((req) => req.url().includes('/reprocess'));
  await page.click('#reprocessBtn');
  await asked;
  assert.deepEqual(JSON.parse((await posted).postData()), { action: 'fax', table: LIVE_TABLE, confirm: true });
  assert.equal(await page.isDisabled('#reprocessBtn'), true);
  assert.equal(await page.isDisabled('#clearCacheBtn'), true);
  assert.match((await statusBox(page)).text, /چند دقیقه/);
  release();
  const status = await waitForStatus(page, 'ok');
  assert.equal(status.text, `تنظیم مجدد تشخیص فکس (IsFax) — ${rows} سطر`);
  assert.equal(await page.isEnabled('#reprocessBtn'), true);
  assert.equal(await page.inputValue('#reprocessConfirm'), '  بله ');
  assert.equal(sql(`SELECT COUNT(*) FROM ${LIVE_TABLE} WHERE IsFax IS NOT NULL;`), '0');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the channel reset names OfflineChannel and sends no table', async () => {
  const { page, context } = await dbadminPage();
  await page.selectOption('#actionSelect', 'co_reset');
  await page.fill('#reprocessConfirm', 'بله');
  const asked = answerDialog(page, false);
  await page.click('#reprocessBtn');
  assert.equal(await asked, 'اجرای عملیات روی «OfflineChannel»؟');
  await context.close();
});

test('the cache is emptied after the typed word and the dialog', async () => {
  const entries = sql('SELECT COUNT(*) FROM VF_VFCache;');
  assert.notEqual(entries, '0');
  const { page, context } = await dbadminPage();
  await page.click('#clearCacheBtn');
  assert.equal((await statusBox(page)).text, 'برای پاکسازی عبارت «بله» را تایپ کنید');
  await page.fill('#cacheConfirm', 'بله');
  const asked = answerDialog(page, true);
  await page.click('#clearCacheBtn');
  assert.equal(await asked, 'پاکسازی کامل VF_VFCache؟');
  const status = await waitForStatus(page, 'ok');
  assert.equal(status.text, `حافظه نهان VakorFrameWork پاک شد (${entries} سطر)`);
  assert.equal(await page.inputValue('#cacheConfirm'), '');
  assert.equal(sql('SELECT COUNT(*) FROM VF_VFCache;'), '0');
  await context.close();
});

test('a storage path prefix is rewritten; equal values are refused in the page', async () => {
  sql("INSERT INTO OfflinePath (Path) VALUES ('X:\\Rec_1\\a'), ('X:\\RecZ1\\b');");
  const { page, context } = await dbadminPage();
  let sent = false;
  const watch = (req) => { if (req.url().includes('/update-path')) sent = true; };
  page.on('request', watch);
  await page.fill('#pathFrom', ' X:\\Rec_1 ');
  await page.fill('#pathTo', 'X:\\Rec_1');
  await page.click('#updatePathBtn');
  assert.equal((await statusBox(page)).text, 'مقدار قدیم و جدید باید متفاوت و غیرخالی باشند');
  assert.equal(sent, false);
  page.off('request', watch);

  await page.fill('#pathTo', 'Y:\\Rec_1');
  const asked = answerDialog(page, true);
  await page.click('#updatePathBtn');
  assert.equal(await asked, 'جایگزینی «X:\\Rec_1» با «Y:\\Rec_1» در همه مسیرهای OfflinePath؟');
  const status = await waitForStatus(page, 'ok');
  assert.equal(status.text, 'مسیرها بهروزرسانی شد (1 سطر)');
  assert.equal(sql("SELECT group_concat(Path, '|') FROM OfflinePath WHERE Path LIKE '_:\\Rec%';"), 'Y:\\Rec_1\\a|X:\\RecZ1\\b');
  await context.close();
});

test('the exchange-line report lists every channel of the demo', async () => {
  const withLine = sql("SELECT Name FROM OfflineChannel WHERE TRIM(IFNULL(CallCenterCo, '')) <> '' " +
    'ORDER BY RecordServerID, CardID, ChannelNum;').split('\n');
  const withoutLine = sql("SELECT Name FROM OfflineChannel WHERE TRIM(IFNULL(CallCenterCo, '')) = '' " +
    'ORDER BY RecordServerID, CardID, ChannelNum;').split('\n');
  const { page, context, problems } = await dbadminPage();
  await page.click('#coBtn');
  await page.waitForSelector('#coCard:not([hidden])');
  const rows = await page.$$eval('#coTable tbody tr', (list) => list.map((tr) =>
    Array.from(tr.cells).map((td) => td.textContent)));
  assert.equal(rows.length, withLine.length + withoutLine.length);
  assert.deepEqual(rows.map((r) => r[1]), [...withLine, ...withoutLine].map((n) => n.trim()));
  assert.equal(rows[0][0], '۱');
  assert.equal(rows[0][3], 'تطبیقیافته');
  assert.deepEqual(rows[rows.length - 1].slice(2), ['—', 'بدون خط']);
  assert.equal(await page.locator('#coTable .badge-on').count(), withLine.length);
  assert.deepEqual(problems, []);
  await context.close();
});

test('screenshots in both themes at every width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context, problems } = await dbadminPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => localStorage.setItem('callSearchTheme', value), theme);
      await Promise.all([
        page.waitForResponse((res) => new URL(res.url()).pathname === '/api/settings/dbadmin/tables'),
        page.reload(),
      ]);
      await page.selectOption('#browseTable', 'OfflineCallInfo_1403');
      await page.click('#browseBtn');
      await page.waitForFunction(() => /صفحه 1/.test(document.getElementById('browseInfo').textContent));
      await page.click('#coBtn');
      await page.waitForSelector('#coCard:not([hidden])');
      await page.fill('#reprocessConfirm', 'خیر');
      await page.click('#reprocessBtn');
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      await screenshot(page, `dbadmin-${theme}-${width}`);
      await page.evaluate(() => {
        const content = document.querySelector('.content');
        content.scrollTop = content.scrollHeight;
        window.scrollTo(0, document.documentElement.scrollHeight);
      });
      await screenshot(page, `dbadmin-${theme}-${width}-end`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  }
});
