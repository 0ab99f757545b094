// The call-center layer page on the demo installation: the demo's serial and TCP inputs, a
// serial input added with every zero choice (Even, None, None, RTS off) that reads back the same
// after a reload, its four default patterns on the pattern page and one of them edited there, a
// TCP input tested against a port listening on this machine, and the input removed with its
// patterns. The database is read beside the server with the sqlite3 command.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { useStack, screenshot } = require('./harness');
const { demoSql, clickAndCapture, waitForStatus, openAsAdmin, isLoadOf } = require('./settings_pages');

const WIDTHS = [1366, 1024, 768, 390];
const HOSTILE = `COM"7 <img src=x onerror="window.__hit=1">`;

const stack = useStack();
const sql = demoSql(stack);

const isLayers = isLoadOf('/api/settings/cclayer');

function isPatterns(layer) {
  return (res) => {
    const url = new URL(res.url());
    return url.pathname === '/api/settings/ccformat' && url.searchParams.get('layer') === layer;
  };
}

function layerPage(options) {
  return openAsAdmin(stack, { pagePath: '/settings/cclayer', isLoad: isLayers, ready: '#layersBody tr.layer-row' }, options);
}

function layerRow(page, port) {
  return page.locator('#layersBody tr.layer-row', { has: page.locator('td', { hasText: port }) });
}

async function dialogValues(page) {
  return page.evaluate(() => {
    const ids = ['ly_type', 'ly_port', 'ly_computer', 'ly_baud', 'ly_databit', 'ly_parity', 'ly_stopbit', 'ly_handshake',
      'ly_tcpport'];
    const values = {};
    for (const id of ids) values[id] = document.getElementById(id).value;
    for (const id of ['ly_rts', 'ly_dtr', 'ly_active']) values[id] = document.getElementById(id).checked;
    values.typeLocked = document.getElementById('ly_type').disabled;
    return values;
  });
}

test('the page lists the demo inputs with their parameters', async () => {
  const { page, context, problems } = await layerPage();
  assert.equal(await page.title(), 'تنظیمات — لایه فیزیکی مرکز تماس');
  assert.equal(await page.textContent('.topbar .subtitle'), 'پورتهای دریافت اطلاعات مرکز تماس (سریال / TCP)');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'لایه فیزیکی مرکز تماس');
  assert.deepEqual(await page.locator('#layersTable thead th').allTextContents(),
    ['#', 'نوع', 'پورت / IP', 'نام رایانه', 'فعال', 'پارامترها', 'تعداد الگوها', 'عملیات']);
  const serial = await layerRow(page, 'COM1').locator('td').allTextContents();
  assert.deepEqual(serial.slice(0, 7), ['۱', 'سریال', 'COM1', 'CC-PC01', 'فعال', '۹۶۰۰ baud، ۸ داده، None، توقف 1', '۴']);
  const tcp = await layerRow(page, '192.168.10.50').locator('td').allTextContents();
  assert.deepEqual(tcp.slice(0, 7), ['۲', 'TCP/IP', '192.168.10.50', '—', 'فعال', '192.168.10.50:2300 • رمز ذخیره شده', '۴']);
  assert.equal(await layerRow(page, '192.168.10.50').locator('.badge').first().getAttribute('class'), 'badge badge-incoming');

  // The stored password opens as a placeholder, never as a value; saving without one keeps it.
  await layerRow(page, '192.168.10.50').locator('[data-action="edit"]').click();
  assert.equal(await page.textContent('#layerModalTitle'), 'ویرایش لایه');
  assert.equal(await page.inputValue('#ly_tcppass'), '');
  assert.equal(await page.getAttribute('#ly_tcppass', 'placeholder'), 'مقدار فعلی: ••••••  (برای تغییر وارد کنید)');
  assert.equal(await page.isVisible('#ly_serialBox'), false);
  assert.equal(await page.textContent('#ly_portLabel'), 'IP سرور مرکز تماس');
  const sent = await clickAndCapture(page, '#layerSaveBtn', '/api/settings/cclayer');
  assert.deepEqual(sent.params, { is_active: true, tcp_port: 2300 });
  await waitForStatus(page, 'لایه ذخیره شد');
  assert.equal(sql("SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = '164956ae-7302-496b-90b1-093defa2c551';"),
    'pbx1234');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a serial input with every zero choice reads back the same, and its patterns are edited and removed with it', async () => {
  const { page, context, problems } = await layerPage();
  page.on('dialog', (dialog) => dialog.accept());
  await page.click('#addLayerBtn');
  assert.equal(await page.textContent('#layerModalTitle'), 'افزودن لایه');
  assert.deepEqual(await dialogValues(page), {
    ly_type: 'SerialPort', ly_port: '', ly_computer: '', ly_baud: '19200', ly_databit: '8', ly_parity: '2',
    ly_stopbit: '1', ly_handshake: '2', ly_tcpport: '2300', ly_rts: true, ly_dtr: true, ly_active: true,
    typeLocked: false,
  });
  assert.equal(await page.textContent('#ly_portLabel'), 'نام پورت (مثلاً COM1)');
  // A blank port is refused and the dialog keeps what was typed.
  await page.fill('#ly_computer', 'PC-ZERO');
  await clickAndCapture(page, '#layerSaveBtn', '/api/settings/cclayer');
  await waitForStatus(page, 'ذخیره ناموفق: پورت/IP خالی است');
  assert.equal(await page.isVisible('#layerModal'), true);
  assert.equal(await page.inputValue('#ly_computer'), 'PC-ZERO');

  await page.fill('#ly_port', HOSTILE);
  await page.selectOption('#ly_baud', '4800');
  await page.selectOption('#ly_databit', '7');
  await page.selectOption('#ly_parity', '0');
  await page.selectOption('#ly_stopbit', '0');
  await page.selectOption('#ly_handshake', '0');
  await page.uncheck('#ly_rts');
  const sent = await clickAndCapture(page, '#layerSaveBtn', '/api/settings/cclayer');
  assert.deepEqual(sent, {
    port_type: 'SerialPort', port: HOSTILE, computer_name: 'PC-ZERO',
    params: { is_active: true, baud_rate: 4800, data_bit: 7, parity: 0, stop_bit: 0, handshake: 0, rts: 0, dtr: 1 },
  });
  await waitForStatus(page, 'لایه ذخیره شد');
  const id = sql(`SELECT VF_Id FROM CallCenterPhysicalLayer WHERE ComputerName = 'PC-ZERO';`);
  assert.match(id, /^[0-9a-f-]{36}$/);

  await Promise.all([page.waitForResponse(isLayers), page.reload()]);
  const row = layerRow(page, 'PC-ZERO');
  assert.equal(await row.locator('td').nth(2).textContent(), HOSTILE);
  assert.equal(await row.locator('td').nth(5).textContent(), '۴۸۰۰ baud، ۷ داده، Even، توقف None');
  assert.equal(await row.locator('td').nth(6).textContent(), '۴');
  await row.locator('[data-action="edit"]').click();
  assert.deepEqual(await dialogValues(page), {
    ly_type: 'SerialPort', ly_port: HOSTILE, ly_computer: 'PC-ZERO', ly_baud: '4800', ly_databit: '7', ly_parity: '0',
    ly_stopbit: '0', ly_handshake: '0', ly_tcpport: '2300', ly_rts: false, ly_dtr: true, ly_active: true,
    typeLocked: true,
  });
  await page.click('#layerCancelBtn');

  // The pattern page chooses the first layer; choosing the new one shows its four defaults.
  await Promise.all([page.waitForResponse(isPatterns(id)), page.goto('/settings/ccformat').then(() =>
    page.waitForSelector('#patternsBody tr.pattern-row')).then(() => page.selectOption('#layerSelect', id))]);
  await page.waitForFunction(() => document.querySelectorAll('#patternsBody tr.pattern-row').length === 4);
  assert.deepEqual(await page.locator('#patternsBody tr.pattern-row td:nth-child(2)').allTextContents(),
    ['IncamingCall', 'IsInternal', 'No Important Row', 'OutgoingCall']);
  const internal = page.locator('#patternsBody tr.pattern-row', { hasText: 'IsInternal' });
  assert.equal(await internal.locator('td').nth(8).textContent(), '" "');
  assert.equal(await internal.locator('td').nth(9).textContent(), 'خروجی');
  await internal.locator('[data-action="edit"]').click();
  assert.equal(await page.textContent('#patternModalTitle'), 'ویرایش الگو');
  assert.equal(await page.inputValue('#pt_spliter'), ' ');
  await page.fill('#pt_filter', 'EXT,<E>');
  await page.selectOption('#pt_direction', '0');
  const edited = await clickAndCapture(page, '#patternSaveBtn', '/api/settings/ccformat');
  assert.equal(edited.layer_id, id);
  assert.equal(edited.row_spliter, ' ');
  assert.equal(edited.pattern_key, 'EXT');
  await waitForStatus(page, 'الگو ذخیره شد');
  assert.equal(sql(`SELECT chFilter || '|' || iDirection || '|' || quote(chRowSpliter) FROM CallCenterFormat
    WHERE PhysicalLayerId = '${id}' AND chPatternName = 'IsInternal';`), "EXT,<E>|0|' '");
  assert.equal(await page.locator('#patternsBody tr.pattern-row', { hasText: 'IsInternal' }).locator('td').nth(9)
    .textContent(), 'ورودی');

  // Removing the layer removes its patterns and parameters.
  await Promise.all([page.waitForResponse(isLayers), page.goto('/settings/cclayer')]);
  await layerRow(page, 'PC-ZERO').locator('[data-action="delete"]').click();
  await waitForStatus(page, 'لایه حذف شد');
  assert.equal(await layerRow(page, 'PC-ZERO').count(), 0);
  assert.equal(sql(`SELECT (SELECT COUNT(*) FROM CallCenterFormat WHERE PhysicalLayerId = '${id}') +
    (SELECT COUNT(*) FROM VF_GeneralSetting WHERE RecordIdPointer = '${id}');`), '0');
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  // The refused blank port is the one failed request.
  assert.deepEqual(problems.filter((line) => !/status of 400 .*\/api\/settings\/cclayer\)$/.test(line)), []);
  assert.equal(problems.length, 1);
  await context.close();
});

test('a TCP input is tested on its own port', async () => {
  const listener = net.createServer((socket) => socket.end());
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  const { port } = listener.address();
  const { page, context, problems } = await layerPage();
  try {
    await page.click('#addLayerBtn');
    await page.selectOption('#ly_type', 'TcpIp');
    assert.equal(await page.isVisible('#ly_tcpBox'), true);
    assert.equal(await page.isVisible('#ly_serialBox'), false);
    await page.fill('#ly_port', '127.0.0.1');
    await page.fill('#ly_tcpport', String(port));
    const sent = await clickAndCapture(page, '#layerSaveBtn', '/api/settings/cclayer');
    assert.deepEqual(sent.params, { is_active: true, tcp_port: port });
    await waitForStatus(page, 'لایه ذخیره شد');
    const row = layerRow(page, '127.0.0.1');
    assert.equal(await row.locator('td').nth(5).textContent(), `127.0.0.1:${port}`);

    await row.locator('[data-action="test"]').click();
    await page.waitForFunction(() => {
      const box = document.getElementById('pageStatus');
      return !box.hidden && !box.classList.contains('busy');
    });
    assert.equal(await page.getAttribute('#pageStatus', 'class'), 'settings-status ok');
    assert.match(await page.textContent('#pageStatus'), new RegExp(String(port).split('').map((d) => `[${d}${'۰۱۲۳۴۵۶۷۸۹'[d]}]`).join('')));
    assert.equal(await row.locator('[data-action="test"]').isDisabled(), false);

    // Once nothing listens there, the same test fails.
    await new Promise((resolve) => listener.close(resolve));
    await row.locator('[data-action="test"]').click();
    await page.waitForFunction(() => document.getElementById('pageStatus').className === 'settings-status err');
    assert.deepEqual(problems, []);
  } finally {
    if (listener.listening) listener.close();
    await context.close();
  }
});

test('screenshots in both themes at every width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context } = await layerPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => {
        localStorage.setItem('callSearchTheme', value);
      }, theme);
      await Promise.all([page.waitForResponse(isLayers), page.reload()]);
      await page.waitForSelector('#layersBody tr.layer-row');
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      await screenshot(page, `cclayer-${theme}-${width}`);
      await layerRow(page, 'COM1').locator('[data-action="edit"]').click();
      await screenshot(page, `cclayer-${theme}-${width}-dialog`);
      await context.close();
    }
  }
});
