// The call-center pattern page on the demo installation: the first input chosen with its
// patterns, a pattern added with the dialog's starting values and removed, names that look like
// markup shown as text, a chosen input that disappears giving way to the first one, and the page
// without any input. The database is changed beside the server with the sqlite3 command.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useStack, screenshot } = require('./harness');
const { demoSql, clickAndCapture, waitForStatus, openAsAdmin } = require('./settings_pages');

const WIDTHS = [1366, 1024, 768, 390];
const HOSTILE = `<b onmouseover="window.__hit=1">"x'</b>`;

const stack = useStack();
const sql = demoSql(stack);

function isPatterns(res) {
  const url = new URL(res.url());
  return url.pathname === '/api/settings/ccformat' && res.request().method() === 'GET' && url.searchParams.get('layer') !== '';
}

// Opens the page once the first layer's patterns are drawn.
function patternPage(options) {
  return openAsAdmin(stack, { pagePath: '/settings/ccformat', isLoad: isPatterns, ready: '#patternsBody tr.pattern-row' }, options);
}

const serialLayer = () => sql("SELECT VF_Id FROM CallCenterPhysicalLayer WHERE PortType = 'SerialPort';");
const tcpLayer = () => sql("SELECT VF_Id FROM CallCenterPhysicalLayer WHERE PortType = 'TcpIp';");

test('the first input is chosen and its patterns shown', async () => {
  const { page, context, problems } = await patternPage();
  assert.equal(await page.title(), 'تنظیمات — الگوهای مرکز تماس');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'الگوهای مرکز تماس');
  assert.equal(await page.locator('#patternsTable thead th').count(), 11);
  assert.deepEqual(await page.locator('#layerSelect option').allTextContents(), ['سریال — COM1', 'TCP — 192.168.10.50']);
  assert.equal(await page.inputValue('#layerSelect'), serialLayer());
  assert.equal(await page.isEnabled('#addPatternBtn'), true);
  const cells = await page.locator('#patternsBody tr.pattern-row').first().locator('td').allTextContents();
  assert.deepEqual(cells.slice(0, 10), ['۱', 'IncamingCall', '<I>',
    ':DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLERID:,:RING:,:DURATION:,:NI:', '<I>,<D>,<D>*<I>', 'TR', 'EXT', 'NA', '" "', 'ورودی']);

  // Choosing the other input shows its patterns.
  await Promise.all([page.waitForResponse(isPatterns), page.selectOption('#layerSelect', tcpLayer())]);
  await page.waitForFunction(() => document.querySelectorAll('#patternsBody tr.pattern-row').length === 4);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a pattern is added with the starting values, shown as text and removed', async () => {
  const { page, context, problems } = await patternPage();
  page.on('dialog', (dialog) => dialog.accept());
  await page.click('#addPatternBtn');
  assert.equal(await page.textContent('#patternModalTitle'), 'افزودن الگو');
  const start = await page.evaluate(() => ['pt_name', 'pt_key', 'pt_format', 'pt_filter', 'pt_transfer', 'pt_internal',
    'pt_notanswer', 'pt_spliter', 'pt_direction'].map((id) => document.getElementById(id).value));
  assert.deepEqual(start, ['', '', ':DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLERID:,:RING:,:DURATION:,:NI:', '', 'TR', 'EXT',
    'NA', ' ', '0']);
  await page.fill('#pt_name', HOSTILE);
  await page.fill('#pt_spliter', ' | ');
  const sent = await clickAndCapture(page, '#patternSaveBtn', '/api/settings/ccformat');
  assert.deepEqual(sent, {
    layer_id: serialLayer(), pattern_name: HOSTILE, pattern_key: '', pattern_format: start[2], filter: '',
    transfer: 'TR', internal: 'EXT', is_not_answer: 'NA', row_spliter: ' | ', direction: 0,
  });
  await waitForStatus(page, 'الگو ذخیره شد');
  const row = page.locator('#patternsBody tr.pattern-row', { hasText: 'onmouseover' });
  assert.equal(await row.locator('td').nth(1).textContent(), HOSTILE);
  assert.equal(await row.locator('td').nth(8).textContent(), '" | "');
  await row.locator('td').nth(1).hover();
  assert.equal(await page.evaluate(() => window.__hit), undefined);

  await row.locator('[data-action="delete"]').click();
  await waitForStatus(page, 'الگو حذف شد');
  assert.equal(await page.locator('#patternsBody tr.pattern-row').count(), 4);
  assert.deepEqual(problems, []);
  await context.close();
});

test('screenshots in both themes at every width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context } = await patternPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => {
        localStorage.setItem('callSearchTheme', value);
      }, theme);
      await Promise.all([page.waitForResponse(isPatterns), page.reload()]);
      await page.waitForSelector('#patternsBody tr.pattern-row');
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      await screenshot(page, `ccformat-${theme}-${width}`);
      await page.locator('#patternsBody tr.pattern-row').first().locator('[data-action="edit"]').click();
      await screenshot(page, `ccformat-${theme}-${width}-dialog`);
      await context.close();
    }
  }
});

test('a chosen input that disappears gives way to the first, and without inputs nothing can be added', async () => {
  const { page, context, problems } = await patternPage();
  const tcp = tcpLayer();
  await Promise.all([page.waitForResponse(isPatterns), page.selectOption('#layerSelect', tcp)]);
  sql(`DELETE FROM CallCenterFormat WHERE PhysicalLayerId = '${tcp}'; DELETE FROM CallCenterPhysicalLayer WHERE VF_Id = '${tcp}';`);
  await page.click('#reloadBtn');
  await page.waitForFunction((first) => document.getElementById('layerSelect').value === first &&
    document.querySelectorAll('#patternsBody tr.pattern-row').length === 4, serialLayer());
  assert.deepEqual(await page.locator('#layerSelect option').allTextContents(), ['سریال — COM1']);

  sql('DELETE FROM CallCenterFormat; DELETE FROM CallCenterPhysicalLayer;');
  await page.click('#reloadBtn');
  await page.waitForFunction(() => document.getElementById('layerSelect').options.length === 0 &&
    document.querySelector('#patternsBody tr.empty-row') !== null);
  assert.equal(await page.textContent('#patternsBody'), 'برای این لایه الگویی ثبت نشده است');
  assert.equal(await page.isDisabled('#addPatternBtn'), true);
  assert.deepEqual(problems, []);
  await context.close();
});
