// The recorder servers page on the demo installation: servers with their paths and the channels,
// a server added with a password and changed, a path added and removed, a server in use that
// stays, channels changed in place, names that look like markup shown as text, and a recording
// found through a path added on the page. The database is read and changed beside the server
// with the sqlite3 command.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { useStack, screenshot } = require('./harness');
const { demoSql, clickAndCapture, waitForStatus, openAsAdmin, isLoadOf } = require('./settings_pages');

const MASK = '••••••';
const WIDTHS = [1366, 1024, 768, 390];
const IN_USE = 'این سرور در مکالمات ثبتشده استفاده شده است و قابل حذف نیست';
const HOSTILE = `Q"uo'te <img src=x onerror="window.__hit=1">`;

const stack = useStack();
const sql = demoSql(stack);

function quoted(text) {
  return `'${text.replace(/'/g, "''")}'`;
}

function opensslDecrypt(cipherText) {
  const keyFile = fs.readFileSync(path.join(stack.stack.dir, 'Config', 'vakor_cipher.key'), 'utf8');
  const value = (name) => keyFile.match(new RegExp(`^${name}=([0-9a-fA-F]+)$`, 'm'))[1];
  return execFileSync('openssl', ['enc', '-d', '-aes-256-cbc', '-a', '-A', '-K', value('key'), '-iv', value('iv')],
    { input: cipherText, encoding: 'utf8' });
}

const isLoad = isLoadOf('/api/settings/recorder');

function recorderPage(options) {
  return openAsAdmin(stack, { pagePath: '/settings/recorder', isLoad, ready: '#serversBody tr.server-row' }, options);
}

function serverRow(page, name) {
  return page.locator('#serversBody tr.server-row', { has: page.locator('td', { hasText: name }) });
}

test('the page lists the demo servers with their paths and every channel', async () => {
  const { page, context, problems } = await recorderPage();
  assert.equal(await page.title(), 'تنظیمات — سرورهای ضبط');
  assert.equal(await page.textContent('.topbar .subtitle'), 'سرورهای ضبط، مسیرها و کانالها (OfflineRecordServers)');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'سرورهای ضبط');
  assert.equal(await page.locator('#serversTable thead th').count(), 14);
  assert.equal(await page.locator('#channelsTable thead th').count(), 11);
  const first = await serverRow(page, 'REC-01').locator('td').allTextContents();
  assert.deepEqual(first.slice(0, 13), ['۱', '۱', 'REC-01', '192.168.10.11', 'vakor', MASK, 'C:\\Program Files\\Vakor\\THW',
    '۶۰', '۰', 'فعال', 'خیر', '۱', '—']);
  assert.equal(await page.locator('#serversBody tr.path-row').count(), 3);
  const pathCells = await page.locator('#serversBody tr.path-row').first().locator('td').allTextContents();
  assert.match(pathCells[1], /^↳ [0-9a-f]{8}…$/);
  assert.equal(pathCells[2], '\\\\REC-01\\Records');
  assert.equal(await page.locator('#channelsBody tr.channel-row').count(), 24);
  // Channel 7 has no gain setting; channel 20 writes MP3.
  const seventh = page.locator('#channelsBody tr.channel-row').nth(6);
  assert.equal(await seventh.locator('[data-field="agc"]').inputValue(), '');
  const twentieth = page.locator('#channelsBody tr.channel-row').nth(19);
  assert.equal(await twentieth.locator('[data-field="output_file_type"]').inputValue(), '6');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a server is added with a password, changed, given a path that is then removed', async () => {
  const { page, context, problems } = await recorderPage();
  page.on('dialog', (dialog) => dialog.accept());
  await page.click('#addServerBtn');
  assert.equal(await page.textContent('#serverModalTitle'), 'افزودن سرور');
  assert.equal(await page.inputValue('#srv_share'), '100');
  assert.equal(await page.inputValue('#srv_itype'), '0');
  assert.equal(await page.getAttribute('#srv_pass', 'placeholder'), 'برای تغییر وارد کنید');
  await page.fill('#srv_name', 'REC-09');
  await page.fill('#srv_ip', '10.9.9.9');
  await page.fill('#srv_pass', 's3cret pw');
  await page.check('#srv_active');
  const added = await clickAndCapture(page, '#serverSaveBtn', '/api/settings/recorder');
  assert.equal(added.id, undefined);
  assert.equal(added.password, 's3cret pw');
  await waitForStatus(page, 'سرور ذخیره شد');
  assert.equal(await page.isVisible('#serverModal'), false);
  const row = serverRow(page, 'REC-09');
  assert.equal(await row.locator('td').nth(5).textContent(), MASK);
  const stored = sql("SELECT Password FROM OfflineRecordServers WHERE ServerName = 'REC-09';");
  assert.ok(!stored.includes('s3cret'));
  assert.equal(opensslDecrypt(stored), 's3cret pw');

  // Only the changed field is sent; the password stays.
  await row.locator('[data-action="edit-server"]').click();
  assert.equal(await page.textContent('#serverModalTitle'), 'ویرایش سرور');
  assert.equal(await page.getAttribute('#srv_pass', 'placeholder'), 'مقدار فعلی: ••••••  (برای تغییر وارد کنید)');
  await page.fill('#srv_ip', '10.9.9.10');
  const changed = await clickAndCapture(page, '#serverSaveBtn', '/api/settings/recorder');
  assert.deepEqual(Object.keys(changed).sort(), ['id', 'server_ip']);
  await waitForStatus(page, 'سرور ذخیره شد');
  assert.equal(sql("SELECT ServerIP || '|' || Password FROM OfflineRecordServers WHERE ServerName = 'REC-09';"),
    `10.9.9.10|${stored}`);

  await row.locator('[data-action="add-path"]').click();
  assert.equal(await page.textContent('#pathModalTitle'), 'افزودن مسیر');
  assert.equal(await page.isChecked('#pth_active'), true);
  await page.fill('#pth_path', '\\\\REC-09\\Records');
  await clickAndCapture(page, '#pathSaveBtn', '/api/settings/recorder/path');
  await waitForStatus(page, 'مسیر ذخیره شد');
  const pathRow = page.locator('#serversBody tr.path-row', { hasText: '\\\\REC-09\\Records' });
  assert.equal(await pathRow.count(), 1);
  assert.equal(await serverRow(page, 'REC-09').locator('td').nth(11).textContent(), '۱');

  await pathRow.locator('[data-action="delete-path"]').click();
  await waitForStatus(page, 'مسیر حذف شد');
  assert.equal(await page.locator('#serversBody tr.path-row', { hasText: 'REC-09' }).count(), 0);
  assert.equal(sql("SELECT COUNT(*) FROM OfflineRecordServerPath WHERE Path LIKE '%REC-09%';"), '0');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a server whose calls exist cannot be removed, and the table stays', async () => {
  const { page, context } = await recorderPage();
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    dialog.accept();
  });
  let reloaded = false;
  page.on('request', (req) => { if (new URL(req.url()).pathname === '/api/settings/recorder' && req.method() === 'GET') reloaded = true; });
  await serverRow(page, 'REC-01').locator('[data-action="delete-server"]').click();
  await waitForStatus(page, `حذف ناموفق: ${IN_USE}`);
  assert.deepEqual(dialogs, ['حذف سرور «REC-01» و مسیرهای آن؟']);
  assert.equal(reloaded, false);
  assert.equal(await page.getAttribute('#pageStatus', 'class'), 'settings-status err');
  assert.equal(sql("SELECT COUNT(*) FROM OfflineRecordServers WHERE ServerName = 'REC-01';"), '1');
  await context.close();
});

test('a channel is renamed and given a file type in place; nothing else is written', async () => {
  const id = sql('SELECT VF_Id FROM OfflineChannel WHERE ChannelID = 7;');
  const before = sql(`SELECT Name || '|' || IFNULL(AGC, 'null') || '|' || CallCenterCo FROM OfflineChannel WHERE ChannelID = 7;`);
  const { page, context } = await recorderPage();
  const row = page.locator(`#channelsBody tr[data-channel="${id}"]`);
  await row.locator('[data-field="name"]').fill('  خط فروش ');
  await row.locator('[data-field="output_file_type"]').selectOption('6');
  const body = await clickAndCapture(page, `#channelsBody tr[data-channel="${id}"] [data-action="save-channel"]`,
    '/api/settings/recorder/channels');
  assert.deepEqual(body, { name: '  خط فروش ', output_file_type: 6, id });
  await waitForStatus(page, 'کانال ذخیره شد');
  const [, agc, co] = before.split('|');
  assert.equal(sql(`SELECT Name || '|' || IFNULL(AGC, 'null') || '|' || CallCenterCo || '|' || OutputFileType FROM OfflineChannel WHERE ChannelID = 7;`),
    `خط فروش|${agc}|${co}|6`);
  assert.equal(await page.locator(`#channelsBody tr[data-channel="${id}"] [data-field="name"]`).inputValue(), 'خط فروش');
  await context.close();
});

test('names that look like markup are shown as text', async () => {
  sql(`UPDATE OfflineRecordServers SET ServerName = ${quoted(HOSTILE)}, THWPath = ${quoted(HOSTILE)} WHERE ServerID = 2;` +
      `UPDATE OfflineChannel SET Name = ${quoted(HOSTILE)} WHERE ChannelID = 1;` +
      `UPDATE OfflineRecordServerPath SET UserName = ${quoted(HOSTILE)} WHERE Type = 1;`);
  try {
    const { page, context } = await recorderPage();
    assert.equal(await page.locator('#serversBody img, #channelsBody img').count(), 0);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.equal(await page.locator('#serversBody td', { hasText: 'Q"uo' }).first().textContent(), HOSTILE);
    assert.equal(await page.locator('#channelsBody tr.channel-row').first().locator('[data-field="name"]').inputValue(), HOSTILE);
    // The server's name travels into the confirmation unchanged, as text.
    const messages = [];
    page.on('dialog', (dialog) => {
      messages.push(dialog.message());
      dialog.dismiss();
    });
    await page.locator('#serversBody tr.server-row').nth(1).locator('[data-action="delete-server"]').click();
    assert.deepEqual(messages, [`حذف سرور «${HOSTILE}» و مسیرهای آن؟`]);
    await page.locator('#serversBody tr.server-row').nth(1).locator('[data-action="edit-server"]').click();
    assert.equal(await page.inputValue('#srv_name'), HOSTILE);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    await context.close();
  } finally {
    sql("UPDATE OfflineRecordServers SET ServerName = 'REC-02', THWPath = 'C:\\Program Files\\Vakor\\THW' WHERE ServerID = 2;" +
        "UPDATE OfflineRecordServerPath SET UserName = 'archive' WHERE Type = 1;");
  }
});

test('a recording is found through a path added on the page', async () => {
  const { page, context } = await recorderPage();
  await page.click('#addServerBtn');
  await page.fill('#srv_name', 'REC-NEW');
  await clickAndCapture(page, '#serverSaveBtn', '/api/settings/recorder');
  await waitForStatus(page, 'سرور ذخیره شد');
  const serverId = sql("SELECT ServerID FROM OfflineRecordServers WHERE ServerName = 'REC-NEW';");
  await serverRow(page, 'REC-NEW').locator('[data-action="add-path"]').click();
  await page.fill('#pth_path', '\\\\NEWHOST\\Calls');
  await page.fill('#pth_user', 'rec');
  await clickAndCapture(page, '#pathSaveBtn', '/api/settings/recorder/path');
  await waitForStatus(page, 'مسیر ذخیره شد');

  // A call of the new server, without a storage location of its own, and its file on the share.
  const table = sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'OfflineCallInfo_%' ORDER BY name LIMIT 1;");
  const candidates = sql(`SELECT FileName || '|' || RecordServerID FROM [${table}] WHERE LocationID IS NULL AND FileName IS NOT NULL AND SaveType = 1 AND RecordServerID IS NOT NULL LIMIT 200;`);
  const bases = {};
  const shareFile = (base, name) => path.join(stack.stack.dir, 'shares', ...base.replace(/^\\\\/, '').split('\\'), ...`${name}.WAV`.split('\\'));
  const found = candidates.split('\n').map((line) => line.split('|')).find(([name, server]) => {
    bases[server] = bases[server] || sql(`SELECT rsp.Path FROM OfflineRecordServers rs JOIN OfflineRecordServerPath rsp ON rsp.RecorderServerPointer = rs.VF_Id WHERE rs.ServerID = ${server} AND rsp.Type = 0;`);
    return fs.existsSync(shareFile(bases[server], name));
  });
  assert.ok(found, 'the demo has a recording found through its server');
  const [fileName, sourceServer] = found;
  const target = shareFile('\\\\NEWHOST\\Calls', fileName);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.copyFileSync(shareFile(bases[sourceServer], fileName), target);
  const callId = 'e2e00000-0000-4000-8000-000000000001';
  sql(`INSERT INTO [${table}] (CallID, FileName, SaveType, LocationID, RecordServerID) VALUES ('${callId}', ${quoted(fileName)}, 1, NULL, ${serverId});`);

  const res = await page.request.get(`/api/audio/stream?call_id=${callId}&table=${table}`);
  assert.equal(res.status(), 200);
  assert.equal((await res.body()).length, fs.statSync(target).size);
  await context.close();
});

test('screenshots in both themes at every width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context } = await recorderPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => {
        localStorage.setItem('callSearchTheme', value);
      }, theme);
      await Promise.all([page.waitForResponse(isLoad), page.reload()]);
      await page.waitForSelector('#serversBody tr.server-row');
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      await screenshot(page, `recorder-${theme}-${width}`);
      await page.locator('#serversBody tr.server-row').first().locator('[data-action="edit-server"]').click();
      await screenshot(page, `recorder-${theme}-${width}-server-dialog`);
      await context.close();
    }
  }
});
