// The general settings page on the demo installation: the stored settings in their cards, saving
// only what changed, passwords stored encrypted and never shown, the connection test against a
// port on a loopback address, and no save after a failed load. The database is read and changed
// beside the server with the sqlite3 command.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { ACCOUNTS, useStack, login, screenshot, holdRequests } = require('./harness');

const POINTERS = {
  archiveServerName: '5c8c059c-b815-4c0b-9fc2-8f2d67289dbb',
  archiveServerUser: '69be0beb-c101-4c00-99f3-cb5067f0bacd',
  archiveServerPass: '342c0211-6e0d-49d4-a366-46946009584d',
  vakorServerPass: '587cf996-3d69-4f79-82ed-ad6b12f5f8cd',
  pmRecycle: 'cec5f7b1-ea42-4368-8be4-f04c6c2f1edb',
  pmEncryption: '45ba92ea-d2fd-4b8d-95db-2e11cad13573',
  pmIvrServer: '1d25a224-a915-408b-bb08-deb2b5aa1cd8',
};
const SAVED = 'تنظیمات با موفقیت ذخیره شد';
const STORED_PLACEHOLDER = 'مقدار فعلی: ••••••  (برای تغییر وارد کنید)';
const EMPTY_PLACEHOLDER = 'برای تغییر وارد کنید';
const WIDTHS = [1366, 1024, 768, 390];
const STATUS_SAMPLES = [
  { kind: 'ok', text: SAVED },
  { kind: 'warn', text: 'تنظیمات ذخیره شد، اما این موارد در این دیتابیس تعریف نشده‌اند و ذخیره نشدند: سرور IVR' },
  { kind: 'err', text: 'سرور DB-SRV در پورت 1433 پاسخ نمیدهد' },
  { kind: 'busy', text: 'در حال تست اتصال sql…' },
];
// A loopback address of this test's own, so that nothing else listens on it.
const TEST_HOST = '127.78.0.9';
const FILE_SHARING_PORT = 445;

const stack = useStack();

function dbPath() {
  return path.join(stack.stack.dir, 'vakor-demo.db');
}

function sql(statement) {
  return execFileSync('sqlite3', [dbPath(), statement], { encoding: 'utf8' }).trim();
}

function storedText(key) {
  return sql(`SELECT strValue FROM VF_GeneralSetting WHERE VFPointer = '${POINTERS[key]}' AND Sequence = 1;`);
}

function storedInt(key) {
  return sql(`SELECT intValue FROM VF_GeneralSetting WHERE VFPointer = '${POINTERS[key]}' AND Sequence = 1;`);
}

// Decrypts a stored secret with the openssl command and the installation's key file.
function opensslDecrypt(cipherText) {
  const keyFile = fs.readFileSync(path.join(stack.stack.dir, 'Config', 'vakor_cipher.key'), 'utf8');
  const value = (name) => keyFile.match(new RegExp(`^${name}=([0-9a-fA-F]+)$`, 'm'))[1];
  return execFileSync('openssl', ['enc', '-d', '-aes-256-cbc', '-a', '-A', '-K', value('key'), '-iv', value('iv')],
    { input: cipherText, encoding: 'utf8' });
}

// Signs in as the administrator and opens the page once its settings have loaded.
async function settingsPage(options) {
  const handle = await stack.newPage(options);
  await login(handle.page, ACCOUNTS.admin.user, ACCOUNTS.admin.password);
  await Promise.all([
    handle.page.waitForResponse((res) => new URL(res.url()).pathname === '/api/settings'),
    handle.page.goto('/settings'),
  ]);
  return handle;
}

// Presses Save and gives the body it posted and the status box once the answer is shown.
async function saveAndWait(page) {
  const [request] = await Promise.all([
    page.waitForRequest((req) => new URL(req.url()).pathname === '/api/settings' && req.method() === 'POST'),
    page.click('#saveSettingsBtn'),
  ]);
  await page.waitForFunction(() => {
    const box = document.getElementById('settingsStatus');
    return !box.hidden && !box.classList.contains('busy');
  });
  return { body: JSON.parse(request.postData()), status: await statusBox(page) };
}

function statusBox(page) {
  return page.$eval('#settingsStatus', (box) => ({ hidden: box.hidden, className: box.className, text: box.textContent }));
}

test('the page shows the stored settings in their cards under the settings tabs', async () => {
  const { page, context, problems } = await settingsPage();
  await page.waitForFunction(() => !document.getElementById('saveSettingsBtn').disabled);
  assert.equal(await page.title(), 'تنظیمات');
  assert.equal(await page.textContent('.topbar h1'), 'تنظیمات');
  assert.equal(await page.textContent('.topbar .subtitle'), 'پارامترهای سرور، آرشیو و پروسسها');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'عمومی');
  assert.deepEqual(await page.$$eval('.settings-card-header h2', (h) => h.map((e) => e.textContent)),
    ['سرور آرشیو ضبط مکالمات', 'سرور سرویس Vakor', 'SQL Server', 'پروسسهای فعال']);
  assert.deepEqual(await page.$$eval('[data-test-scope]', (b) => b.map((e) => [e.dataset.testScope, e.textContent])),
    [['archive', 'تست اتصال'], ['vakor', 'تست اتصال'], ['sql', 'تست اتصال']]);

  assert.equal(await page.inputValue('#f_archiveServerName'), 'ARCHIVE-SRV');
  assert.equal(await page.inputValue('#f_sqlServerName'), 'DB-SRV');
  assert.equal(await page.inputValue('#f_archiveServerPass'), '');
  assert.equal(await page.getAttribute('#f_archiveServerPass', 'placeholder'), STORED_PLACEHOLDER);
  assert.equal(await page.isChecked('#f_pmRecycle'), true);
  assert.equal(await page.isChecked('#f_pmEncryption'), false);
  // Labels come from the framework's definitions; the check box's label follows the box.
  assert.equal(await page.textContent('label[for="f_archivePath"]'), 'مسیر آرشیو');
  assert.equal(await page.textContent('[data-label-for="pmRecycle"]'), 'بازیافت (Recycle)');
  assert.equal((await statusBox(page)).hidden, true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a save sends only the changed fields and keeps a stored password that was not touched', async () => {
  const storedPassword = storedText('archiveServerPass');
  const { page, context } = await settingsPage();
  await page.waitForFunction(() => !document.getElementById('saveSettingsBtn').disabled);
  await page.fill('#f_archiveServerUser', '  archive-admin ');
  const { body, status } = await saveAndWait(page);
  assert.deepEqual(body, { archiveServerUser: '  archive-admin ' });
  assert.deepEqual(status, { hidden: false, className: 'settings-status ok', text: SAVED });
  assert.equal(storedText('archiveServerUser'), 'archive-admin');
  assert.equal(storedText('archiveServerName'), 'ARCHIVE-SRV');
  assert.equal(storedText('archiveServerPass'), storedPassword);
  assert.equal(await page.inputValue('#f_archiveServerUser'), 'archive-admin');
  assert.equal(await page.isEnabled('#saveSettingsBtn'), true);

  // Nothing changed since: nothing is sent.
  let posted = false;
  page.on('request', (req) => { if (req.method() === 'POST') posted = true; });
  await page.click('#saveSettingsBtn');
  assert.equal((await statusBox(page)).text, 'تغییری برای ذخیره وجود ندارد');
  assert.equal(posted, false);
  await context.close();
});

test('a new password is stored encrypted and the field is emptied', async () => {
  const { page, context } = await settingsPage();
  await page.waitForFunction(() => !document.getElementById('saveSettingsBtn').disabled);
  await page.fill('#f_vakorServerPass', 'n3w-Pass word');
  await page.click('[data-reveal="f_vakorServerPass"]');
  assert.equal(await page.getAttribute('#f_vakorServerPass', 'type'), 'text');
  assert.equal(await page.textContent('[data-reveal="f_vakorServerPass"]'), 'پنهان');
  await page.click('[data-reveal="f_vakorServerPass"]');
  assert.equal(await page.getAttribute('#f_vakorServerPass', 'type'), 'password');
  assert.equal(await page.textContent('[data-reveal="f_vakorServerPass"]'), 'نمایش');

  const { body, status } = await saveAndWait(page);
  assert.deepEqual(body, { vakorServerPass: 'n3w-Pass word' });
  assert.equal(status.text, SAVED);
  const stored = storedText('vakorServerPass');
  assert.ok(!stored.includes('n3w'), `stored in the clear: ${stored}`);
  assert.equal(opensslDecrypt(stored), 'n3w-Pass word');
  assert.equal(await page.inputValue('#f_vakorServerPass'), '');
  assert.equal(await page.getAttribute('#f_vakorServerPass', 'placeholder'), EMPTY_PLACEHOLDER);

  // The answer never carries it back.
  const answer = await page.evaluate(() => fetch('/api/settings').then((res) => res.text()));
  assert.ok(!answer.includes(stored) && !answer.includes('n3w'));
  await context.close();
});

test('unticking the encryption process stores 0', async () => {
  sql(`UPDATE VF_GeneralSetting SET intValue = 1 WHERE VFPointer = '${POINTERS.pmEncryption}';`);
  const { page, context } = await settingsPage();
  await page.waitForFunction(() => !document.getElementById('saveSettingsBtn').disabled);
  assert.equal(await page.isChecked('#f_pmEncryption'), true);
  await page.click('label[for="f_pmEncryption"]');
  const { body, status } = await saveAndWait(page);
  assert.deepEqual(body, { pmEncryption: false });
  assert.equal(status.text, SAVED);
  assert.equal(storedInt('pmEncryption'), '0');
  await context.close();
});

test('a setting the database does not define is named in a warning', async () => {
  const definition = sql(`SELECT Data FROM VakorFrameWork WHERE VF_Id = '${POINTERS.pmIvrServer}';`);
  sql(`DELETE FROM VakorFrameWork WHERE VF_Id = '${POINTERS.pmIvrServer}';` +
      `DELETE FROM VF_GeneralSetting WHERE VFPointer = '${POINTERS.pmIvrServer}';`);
  try {
    const { page, context } = await settingsPage();
    await page.waitForFunction(() => !document.getElementById('saveSettingsBtn').disabled);
    await page.check('#f_pmIvrServer');
    await page.uncheck('#f_pmRecycle');
    const { status } = await saveAndWait(page);
    assert.equal(status.className, 'settings-status warn');
    assert.match(status.text, /ذخیره نشدند: سرور IVR$/);
    assert.equal(storedInt('pmIvrServer'), '');
    assert.equal(storedInt('pmRecycle'), '0');
    await context.close();
  } finally {
    sql(`INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('${POINTERS.pmIvrServer}', '${definition}');`);
  }
});

test('the test button of a server whose port answers shows the green message', async (t) => {
  const share = net.createServer((socket) => socket.destroy());
  try {
    await new Promise((resolve, reject) => {
      share.once('error', reject);
      share.listen(FILE_SHARING_PORT, TEST_HOST, resolve);
    });
  } catch (err) {
    if (err.code === 'EACCES' || err.code === 'EPERM') return t.skip('binding port 445 needs administrator rights');
    throw err;
  }
  const savedName = storedText('archiveServerName');
  sql(`UPDATE VF_GeneralSetting SET strValue = '${TEST_HOST}' WHERE VFPointer = '${POINTERS.archiveServerName}';`);
  try {
    const { page, context } = await settingsPage();
    const release = await holdRequests(page, '**/api/settings/verify*');
    const button = page.locator('[data-test-scope="archive"]');
    await button.click();
    assert.equal(await button.textContent(), 'در حال تست…');
    assert.equal(await button.isDisabled(), true);
    assert.deepEqual(await statusBox(page),
      { hidden: false, className: 'settings-status busy', text: 'در حال تست اتصال archive…' });
    release();
    await page.waitForFunction(() => !document.getElementById('settingsStatus').classList.contains('busy'));
    assert.deepEqual(await statusBox(page), {
      hidden: false,
      className: 'settings-status ok',
      text: `سرور ${TEST_HOST} در پورت ${FILE_SHARING_PORT} قابل دسترس است`,
    });
    assert.equal(await button.textContent(), 'تست اتصال');
    assert.equal(await button.isEnabled(), true);

    // The same server once its port is closed: the red message.
    await new Promise((resolve) => share.close(resolve));
    await button.click();
    await page.waitForFunction(() => document.getElementById('settingsStatus').classList.contains('err'));
    assert.equal((await statusBox(page)).text, `سرور ${TEST_HOST} در پورت ${FILE_SHARING_PORT} پاسخ نمیدهد`);
    await context.close();
  } finally {
    share.close();
    sql(`UPDATE VF_GeneralSetting SET strValue = '${savedName}' WHERE VFPointer = '${POINTERS.archiveServerName}';`);
  }
});

test('save stays disabled when the settings could not be loaded', async () => {
  // The answer never arrives.
  const offline = await stack.newPage();
  await login(offline.page, ACCOUNTS.admin.user, ACCOUNTS.admin.password);
  await offline.page.route('**/api/settings', (route) => route.abort());
  await offline.page.goto('/settings');
  await offline.page.waitForFunction(() => !document.getElementById('settingsStatus').hidden);
  assert.deepEqual(await statusBox(offline.page),
    { hidden: false, className: 'settings-status err', text: 'خطا در بارگذاری تنظیمات' });
  assert.equal(await offline.page.isDisabled('#saveSettingsBtn'), true);
  await offline.context.close();

  // A database without the settings table.
  sql('ALTER TABLE VF_GeneralSetting RENAME TO VF_GeneralSetting_away;');
  try {
    const { page, context } = await settingsPage();
    await page.waitForFunction(() => !document.getElementById('settingsStatus').hidden);
    assert.deepEqual(await statusBox(page),
      { hidden: false, className: 'settings-status err', text: 'جدول تنظیمات در این دیتابیس یافت نشد' });
    assert.equal(await page.isDisabled('#saveSettingsBtn'), true);
    assert.equal(await page.inputValue('#f_archiveServerName'), '');
    assert.equal(await page.isChecked('#f_pmRecycle'), false);
    await page.press('#f_archiveServerName', 'Enter');
    assert.equal(await page.isDisabled('#saveSettingsBtn'), true);
    await context.close();
  } finally {
    sql('ALTER TABLE VF_GeneralSetting_away RENAME TO VF_GeneralSetting;');
  }
});

test('screenshots in both themes at every width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context, problems } = await settingsPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => {
        localStorage.setItem('callSearchTheme', value);
      }, theme);
      await Promise.all([
        page.waitForResponse((res) => new URL(res.url()).pathname === '/api/settings'),
        page.reload(),
      ]);
      await page.waitForFunction(() => !document.getElementById('saveSettingsBtn').disabled);
      await page.fill('#f_vakorServerPass', 'typed');
      // Each width shows another kind of status message.
      await page.evaluate((status) => {
        const box = document.getElementById('settingsStatus');
        box.className = `settings-status ${status.kind}`;
        box.textContent = status.text;
        box.hidden = false;
      }, STATUS_SAMPLES[WIDTHS.indexOf(width)]);
      // Nothing sticks out sideways.
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      await screenshot(page, `settings-${theme}-${width}`);
      await page.evaluate(() => {
        const content = document.querySelector('.content');
        content.scrollTop = content.scrollHeight;
        window.scrollTo(0, document.documentElement.scrollHeight);
      });
      await screenshot(page, `settings-${theme}-${width}-end`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  }
});
