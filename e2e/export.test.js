// The calls page's export: the button beside the search downloads every call of the search the
// list shows as a CSV file (byte-order mark, header, one record per call: as many as the count
// line's total), is disabled with a progress text meanwhile, and tells a failure in Persian. The
// form with the button is looked at in both themes and at four widths.
'use strict';

const fs = require('node:fs');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, useStack, screenshot, holdRequests, settledCountLine } = require('./harness');

const stack = useStack();
const WIDTHS = [1366, 1024, 768, 390];

// Persian digits to ASCII ones.
function ascii(text) {
  return String(text).replace(/[۰-۹]/g, (d) => String('۰۱۲۳۴۵۶۷۸۹'.indexOf(d)));
}

// RFC 4180 records of the text.
function parseCsv(text) {
  const records = [];
  let record = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      record.push(field);
      field = '';
    } else if (c === '\r' && text[i + 1] === '\n') {
      record.push(field);
      records.push(record);
      record = [];
      field = '';
      i++;
    } else {
      field += c;
    }
  }
  assert.equal(quoted, false, 'a quote left open');
  assert.equal(field + record.join(''), '', 'the last record has no CRLF');
  return records;
}

async function searchedPage(type) {
  const opened = await stack.signedInPage(ACCOUNTS.admin, { path: '/', acceptDownloads: true });
  const { page } = opened;
  await page.waitForSelector('#resultsBody tr:not(.empty-row):not(.loading-row)');
  if (type) await page.selectOption('#type', type);
  await page.click('#searchBtn');
  await page.waitForFunction(() => !document.querySelector('#searchBtn').disabled);
  await settledCountLine(page);
  const counted = await page.request.post('/api/search', { data: { type: type || '', count_only: true } });
  return { ...opened, total: (await counted.json()).total };
}

test('the export downloads a CSV file with as many calls as the count line shows', async () => {
  const { context, page, problems, total } = await searchedPage('incoming');
  const countLine = ascii(await page.textContent('#resultCount'));
  assert.match(countLine, new RegExp(`از ${total} تماس$`), 'the list shows one page of a larger total');

  const release = await holdRequests(page, '**/api/search/export');
  const sent = page.waitForRequest((req) => new URL(req.url()).pathname === '/api/search/export');
  await page.click('#exportBtn');
  const body = (await sent).postDataJSON();
  assert.equal(body.type, 'incoming');
  assert.equal(body.page, undefined);
  // While the file comes the button is disabled and says so.
  assert.equal(await page.isDisabled('#exportBtn'), true);
  assert.match(await page.textContent('#exportBtn'), /در حال تهیه خروجی/);
  const download = page.waitForEvent('download');
  release();

  const file = await download;
  assert.match(file.suggestedFilename(), /^فهرست-تماس-\d{4}-\d\d-\d\d-\d{4}\.csv$/);
  const bytes = fs.readFileSync(await file.path());
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'a byte-order mark first');
  const records = parseCsv(bytes.subarray(3).toString('utf8'));
  assert.equal(records[0][0], '#');
  assert.equal(records[0][10], 'تاریخ و ساعت میلادی');
  assert.equal(records.length - 1, total, 'a record per call of the total');
  assert.ok(records.slice(1).every((r) => r[6] === 'ورودی'), 'every call of the search is incoming');

  await page.waitForFunction(() => !document.querySelector('#exportBtn').disabled);
  assert.equal(await page.textContent('#exportBtn'), 'خروجی CSV');
  assert.equal(await page.isHidden('#errorBox'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed export is told in Persian and the button comes back', async () => {
  const { context, page } = await searchedPage('');
  await page.route('**/api/search/export', (route) => route.fulfill({
    status: 500, contentType: 'application/json', body: JSON.stringify({ error: 'search query: disk I/O error' }),
  }));
  await page.click('#exportBtn');
  await page.waitForSelector('#errorBox:not([hidden])');
  assert.match(await page.textContent('#errorBox'), /تهیه فایل خروجی ناموفق بود \(کد ۵۰۰: search query: disk I\/O error\)/);
  await page.waitForFunction(() => !document.querySelector('#exportBtn').disabled);

  // A connection cut in the middle of the file.
  await page.unroute('**/api/search/export');
  await page.route('**/api/search/export', (route) => route.abort('connectionreset'));
  await page.click('#exportBtn');
  await page.waitForFunction(() => /نیمه‌کاره/.test(document.querySelector('#errorBox').textContent));
  await page.waitForFunction(() => !document.querySelector('#exportBtn').disabled);
  await context.close();
});

test('the form with the export button in both themes at four widths', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { context, page } = await stack.signedInPage(ACCOUNTS.admin, {
        path: null, viewport: { width, height: 900 },
      });
      await page.addInitScript((t) => localStorage.setItem('callSearchTheme', t), theme);
      await page.goto('/');
      await page.waitForSelector('#resultsBody tr:not(.empty-row):not(.loading-row)');
      if (width <= 768) {
        const toggle = page.locator('#filterToggle');
        if (await toggle.isVisible()) await toggle.click();
      }
      await page.locator('#exportBtn').scrollIntoViewIfNeeded();
      const box = await page.locator('#exportBtn').boundingBox();
      assert.ok(box && box.x >= 0 && box.x + box.width <= width, `the button fits at ${width}`);
      // The running state, held so that it can be looked at.
      const release = await holdRequests(page, '**/api/search/export');
      await page.click('#exportBtn');
      await screenshot(page, `export-${theme}-${width}`);
      release();
      await page.waitForFunction(() => !document.querySelector('#exportBtn').disabled);
      await context.close();
    }
  }
});
