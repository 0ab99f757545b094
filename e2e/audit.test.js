// The access audit page on the demo installation: a playback made on the calls page and a
// download from the player are listed at once, newest first, with their user, call and Jalali
// time; the filters narrow the list, wrong input is answered in Persian, the CSV is offered as a
// file, and only administrators see the page.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { ACCOUNTS, useStack, screenshot } = require('./harness');

const WIDTHS = [1366, 1024, 768, 390];
const PERSIAN_DIGITS = /^[۰-۹/: ]+$/;
const DIGITS = '۰۱۲۳۴۵۶۷۸۹';
const PER_PAGE = 50;

const fa = (value) => String(value).replace(/[0-9]/g, (d) => DIGITS[d]);
const fromFa = (text) => Number(text.replace(/[^۰-۹]/g, '').replace(/[۰-۹]/g, (d) => DIGITS.indexOf(d)));

const stack = useStack();

function isList(res) {
  return new URL(res.url()).pathname === '/api/settings/audit' && res.request().method() === 'GET';
}

// Runs the action and waits until the list it asks for is drawn: the answer comes, and then the
// page draws it (until then the body holds its loading row). Gives the answer.
async function listed(page, action) {
  const [answer] = await Promise.all([page.waitForResponse(isList), action()]);
  await page.waitForFunction(() => !document.querySelector('#auditBody tr.loading-row'));
  return answer;
}

async function auditPage(options) {
  const handle = await stack.signedInPage(ACCOUNTS.admin, { path: null, ...options });
  await listed(handle.page, () => handle.page.goto('/settings/audit'));
  return handle;
}

async function rows(page) {
  return page.$$eval('#auditBody tr', (trs) => trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent)));
}

// How far the page, its scrolling content or the table's box reach past their width: what the
// user would have to scroll sideways for.
async function sidewaysOverflow(page) {
  return page.evaluate(() => {
    const boxes = [document.documentElement, document.querySelector('.content'), document.querySelector('#auditTable').parentElement];
    return Math.max(...boxes.map((box) => box.scrollWidth - box.clientWidth));
  });
}

async function pagerParts(page) {
  return page.$$eval('#auditPagination > *', (parts) => parts.map((part) => part.textContent));
}

// Plays the first call whose recording is there, as the operator, and gives its id and number.
async function playOneCall() {
  const { page, context } = await stack.signedInPage(ACCOUNTS.operator, { path: null });
  const checked = page.waitForResponse(
    (res) => new URL(res.url()).pathname === '/api/audio/check' && res.request().method() === 'POST');
  await page.goto('/');
  const available = (await (await checked).json()).available;
  const buttons = await page.$$eval('#resultsBody button.play-btn', (list) => list.map((b) => ({
    callId: b.dataset.callId, table: b.dataset.table, disabled: b.disabled,
  })));
  const target = buttons.find((b) => available[`${b.callId}|${b.table}`] === true && !b.disabled);
  assert.ok(target, 'the newest calls hold a call with a recording');
  const played = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/played');
  await page.locator(`#resultsBody button.play-btn[data-call-id="${target.callId}"]`).first().click();
  assert.equal((await played).status(), 200);
  const row = page.locator(`#resultsBody button.play-btn[data-call-id="${target.callId}"]`).first().locator('xpath=ancestor::tr');
  // The download link of the open player, as a user clicks it.
  const downloaded = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/stream' &&
    new URL(res.url()).searchParams.get('download') === '1');
  await page.click('#playerDownload');
  assert.equal((await downloaded).status(), 200);
  const cells = await row.locator('td').allTextContents();
  await context.close();
  return { ...target, cells };
}

test('a playback and a download just made are listed first, with the user, the call and a Jalali time', async () => {
  const call = await playOneCall();
  const { page, context, problems } = await auditPage();
  assert.equal(await page.title(), 'تنظیمات — گزارش دسترسی');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'گزارش دسترسی');
  const list = await rows(page);
  assert.ok(list.length >= 2, JSON.stringify(list));
  const [download, play] = list;
  assert.equal(download[4], 'دانلود');
  assert.equal(play[4], 'پخش');
  for (const entry of [download, play]) {
    assert.equal(entry[2], 'operator');
    assert.equal(entry[3], '127.0.0.1');
    assert.equal(entry[7], call.callId);
    assert.equal(entry[6], call.table);
    assert.match(entry[1], PERSIAN_DIGITS);
    // The call's number as the calls page showed it in its row.
    assert.ok(entry[5] === '—' || call.cells.some((text) => text.includes(entry[5])), `${entry[5]} in ${call.cells}`);
  }
  assert.equal(download[0], '۱');
  assert.equal(play[0], '۲');
  assert.match(await page.textContent('#auditCount'), /^کل: [۰-۹]+ مورد$/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the filters narrow the list, and wrong input is answered without a request', async () => {
  const { page, context, problems } = await auditPage();
  // A user who made no access: nothing.
  await page.fill('#audit_user', 'admin');
  await listed(page, () => page.click('#auditSearchBtn'));
  assert.equal(await page.textContent('#auditBody'), 'هیچ موردی یافت نشد');
  assert.equal(await page.textContent('#auditCount'), 'کل: ۰ مورد');

  // The operator (any case), then also the call's number typed in Persian digits.
  await page.fill('#audit_user', 'OPERATOR');
  await listed(page, () => page.click('#auditSearchBtn'));
  const all = await rows(page);
  assert.ok(all.length >= 2);
  assert.ok(all.every((r) => r[2] === 'operator'));
  const number = all[0][5];
  if (number !== '—') {
    await page.fill('#audit_call', number);
    const byNumber = await listed(page, () => page.click('#auditSearchBtn'));
    assert.match(new URL(byNumber.url()).searchParams.get('call'), /^[0-9]+$/);
    const found = await rows(page);
    assert.ok(found.length >= 2 && found.every((r) => r[5] === number), JSON.stringify(found));
    await page.fill('#audit_call', '');
  }

  // Today through the date picker: both ends on today's cell.
  for (const id of ['audit_from', 'audit_to']) {
    await page.click(`#${id}_display`);
    await page.click('.picker-day.today');
  }
  const answer = await listed(page, () => page.click('#auditSearchBtn'));
  const asked = new URL(answer.url()).searchParams;
  assert.match(asked.get('from'), /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(asked.get('from'), asked.get('to'));
  assert.equal((await rows(page)).length, all.length);

  // A range that ends before it starts is refused on the page.
  await page.evaluate(() => {
    document.getElementById('audit_from').value = '2030-01-02';
    document.getElementById('audit_to').value = '2030-01-01';
  });
  let asking = false;
  const watch = (req) => { if (new URL(req.url()).pathname === '/api/settings/audit') asking = true; };
  page.on('request', watch);
  await page.click('#auditSearchBtn');
  await page.waitForSelector('#auditError:not([hidden])');
  assert.equal(await page.textContent('#auditError'), 'تاریخ شروع نباید بعد از تاریخ پایان باشد');
  assert.equal(asking, false);
  page.off('request', watch);

  // Clearing brings the whole list back.
  await listed(page, () => page.click('#auditClearBtn'));
  assert.equal(await page.inputValue('#audit_user'), '');
  assert.equal(await page.inputValue('#audit_from_display'), '');
  assert.equal(await page.isHidden('#auditError'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the CSV button downloads the filtered entries as a file with a byte-order mark', async () => {
  const { page, context } = await auditPage({ acceptDownloads: true });
  await page.fill('#audit_user', 'operator');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#auditCsvBtn')]);
  assert.equal(download.suggestedFilename(), 'access-audit.csv');
  const text = fs.readFileSync(await download.path(), 'utf8');
  assert.ok(text.startsWith('\uFEFF"زمان"'), text.slice(0, 40));
  const lines = text.trim().split('\r\n');
  assert.ok(lines.length >= 3);
  assert.ok(lines.slice(1).every((line) => line.includes('"operator"')));
  await context.close();
});

test('an operator is refused the page', async () => {
  const { page, context } = await stack.signedInPage(ACCOUNTS.operator, { path: null });
  const answer = await page.goto('/settings/audit');
  assert.equal(answer.status(), 403);
  await context.close();
});

test('the pager moves between pages of fifty, and the list fits the window at 1024 and 768', async () => {
  // Enough entries for two pages, one of them an export with its search written out.
  const { page: operator, context: operatorContext } = await stack.signedInPage(ACCOUNTS.operator, { path: null });
  const latest = await (await operator.request.get('/api/latest?page=1&per_page=60')).json();
  for (const call of latest.calls) {
    const played = await operator.request.post('/api/played', { data: { call_id: call.call_id, table: call.table } });
    assert.equal(played.status(), 200);
  }
  const exported = await operator.request.post('/api/search/export', { data: { phone: '0912', type: 'incoming' } });
  assert.equal(exported.status(), 200);
  await operatorContext.close();

  for (const width of [1024, 768]) {
    const { page, context, problems } = await auditPage({ viewport: { width, height: 900 } });
    const total = fromFa(await page.textContent('#auditCount'));
    assert.ok(total > PER_PAGE, `${total} entries`);
    const pages = Math.ceil(total / PER_PAGE);
    assert.deepEqual(await pagerParts(page), [`صفحه ۱ از ${fa(pages)}`, 'بعدی']);
    assert.equal((await rows(page)).length, PER_PAGE);
    assert.equal(await sidewaysOverflow(page), 0, `${width}: first page`);

    const next = await listed(page, () => page.click('#auditPagination button:has-text("بعدی")'));
    assert.equal(new URL(next.url()).searchParams.get('page'), '2');
    assert.deepEqual(await pagerParts(page), pages > 2 ? ['قبلی', `صفحه ۲ از ${fa(pages)}`, 'بعدی'] : ['قبلی', `صفحه ۲ از ${fa(pages)}`]);
    assert.equal((await rows(page))[0][0], '۵۱');
    assert.equal(await sidewaysOverflow(page), 0, `${width}: second page`);

    await listed(page, () => page.click('#auditPagination button:has-text("قبلی")'));
    assert.deepEqual(await pagerParts(page), [`صفحه ۱ از ${fa(pages)}`, 'بعدی']);
    assert.equal((await rows(page))[0][0], '۱');
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('screenshots in both themes at every width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context } = await auditPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => {
        localStorage.setItem('callSearchTheme', value);
      }, theme);
      await listed(page, () => page.reload());
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      assert.equal(await sidewaysOverflow(page), 0, `${theme} ${width}: the list scrolls sideways`);
      await screenshot(page, `audit-${theme}-${width}`);
      if (width <= 700) {
        // On a phone the form folds behind its header button, which opens it.
        assert.equal(await page.isVisible('#audit_user'), false);
        await page.click('#auditFilterToggle');
        assert.equal(await page.isVisible('#audit_user'), true);
        await screenshot(page, `audit-${theme}-${width}-form`);
      }
      await context.close();
    }
  }
});
