// The IMS version page on the demo installation: the newest VakorIMS announcement, a new one
// announced only after confirming and never without a version, the empty and the missing table.
// The database is read and changed beside the server with the sqlite3 command.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useStack, screenshot } = require('./harness');
const { demoSql, waitForStatus, openAsAdmin, isLoadOf } = require('./settings_pages');

const WIDTHS = [1366, 1024, 768, 390];
const TABLE_MISSING = 'جدول نسخه IMS در این دیتابیس یافت نشد';

const stack = useStack();
const sql = demoSql(stack);

function rowCount() {
  return Number(sql('SELECT COUNT(*) FROM tblIMS_Version;'));
}

const isLoad = isLoadOf('/api/settings/ims');

function imsPage(options) {
  return openAsAdmin(stack, { pagePath: '/settings/ims', isLoad }, options);
}

async function fields(page) {
  const ids = ['ims_project', 'ims_version', 'ims_newverpath', 'ims_filepath', 'ims_msg', 'ims_user'];
  const values = {};
  for (const id of ids) values[id] = await page.inputValue(`#${id}`);
  return values;
}

test('the page shows the newest VakorIMS announcement, not a newer row of another project', async () => {
  sql("INSERT INTO tblIMS_Version (chProjectName, chVersion, chNewVerPath, chMsg, chFilePath, chUserName) VALUES ('VakorRecorder', '9.9.9', 'x', 'y', 'z', 'other');");
  const { page, context, problems } = await imsPage();
  assert.equal(await page.title(), 'تنظیمات — نسخه IMS');
  assert.equal(await page.textContent('.topbar .subtitle'), 'اطلاعات نسخه سیستم IMS (tblIMS_Version)');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'نسخه IMS');
  assert.equal(await page.textContent('#imsTitle'), 'آخرین نسخه ثبتشده');
  assert.ok((await page.textContent('.ims-note')).startsWith('ذخیره همیشه یک ردیف جدید ثبت میکند'));
  assert.equal(await page.textContent('#imsSaveBtn'), 'ثبت نسخه جدید');
  const newest = sql("SELECT chVersion || '|' || chNewVerPath || '|' || chFilePath || '|' || chMsg || '|' || chUserName FROM tblIMS_Version WHERE chProjectName = 'VakorIMS' ORDER BY iId DESC LIMIT 1;").split('|');
  assert.deepEqual(await fields(page), {
    ims_project: 'VakorIMS', ims_version: newest[0], ims_newverpath: newest[1], ims_filepath: newest[2], ims_msg: newest[3],
    ims_user: newest[4],
  });
  assert.equal(await page.getAttribute('#ims_project', 'readonly'), '');
  assert.equal(await page.getAttribute('#ims_user', 'readonly'), '');
  assert.equal(await page.isHidden('#pageStatus'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a new version is announced only after confirming, and shows as the newest', async () => {
  const { page, context, problems } = await imsPage();
  const before = rowCount();
  const requests = [];
  page.on('request', (req) => {
    if (new URL(req.url()).pathname === '/api/settings/ims' && req.method() === 'POST') requests.push(JSON.parse(req.postData()));
  });
  const dialogs = [];
  let accept = false;
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    if (accept) dialog.accept();
    else dialog.dismiss();
  });

  // No version: refused on the page, nothing asked, nothing sent.
  await page.fill('#ims_version', '   ');
  await page.click('#imsSaveBtn');
  await waitForStatus(page, 'شماره نسخه را وارد کنید: اعلام نسخه بدون شماره برای کلاینتهای IMS قابل استفاده نیست.', 'err');
  assert.deepEqual(dialogs, []);

  await page.fill('#ims_version', ' 3.3.0 ');
  await page.fill('#ims_newverpath', ' \\\\ARCHIVE-SRV\\Updates\\VakorIMS\\3.3.0 ');
  await page.fill('#ims_filepath', 'VakorIMS_3.3.0.zip');
  await page.fill('#ims_msg', '  بهبود همگام‌سازی  ');
  await page.click('#imsSaveBtn');
  await page.waitForFunction(() => true);
  assert.deepEqual(dialogs, ['نسخه «3.3.0» به همه کلاینتهای IMS اعلام شود؟ این ردیف بعداً قابل حذف نیست.']);
  assert.equal(rowCount(), before);

  accept = true;
  await Promise.all([page.waitForResponse(isLoad), page.click('#imsSaveBtn')]);
  await waitForStatus(page, 'نسخه جدید ثبت شد', 'ok');
  assert.deepEqual(requests, [{
    version: ' 3.3.0 ', new_ver_path: ' \\\\ARCHIVE-SRV\\Updates\\VakorIMS\\3.3.0 ', file_path: 'VakorIMS_3.3.0.zip',
    msg: '  بهبود همگام‌سازی  ',
  }]);
  assert.equal(rowCount(), before + 1);
  assert.equal(sql("SELECT chVersion || '|' || chMsg || '|' || chUserName || '|' || chProjectName FROM tblIMS_Version ORDER BY iId DESC LIMIT 1;"),
    '3.3.0|  بهبود همگام‌سازی  |admin|VakorIMS');
  assert.deepEqual(await fields(page), {
    ims_project: 'VakorIMS', ims_version: '3.3.0', ims_newverpath: '\\\\ARCHIVE-SRV\\Updates\\VakorIMS\\3.3.0',
    ims_filepath: 'VakorIMS_3.3.0.zip', ims_msg: 'بهبود همگام‌سازی', ims_user: 'admin',
  });
  assert.equal(await page.isEnabled('#imsSaveBtn'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('an empty table shows the project name, empty fields and the hint; the first save creates a row', async () => {
  const saved = sql("SELECT COUNT(*) FROM tblIMS_Version;");
  sql('CREATE TABLE ims_keep AS SELECT * FROM tblIMS_Version; DELETE FROM tblIMS_Version;');
  try {
    const { page, context } = await imsPage();
    await waitForStatus(page, 'هنوز نسخهای ثبت نشده است — فرم زیر را تکمیل و ثبت کنید', 'busy');
    assert.deepEqual(await fields(page), {
      ims_project: 'VakorIMS', ims_version: '', ims_newverpath: '', ims_filepath: '', ims_msg: '', ims_user: '',
    });
    page.on('dialog', (dialog) => dialog.accept());
    await page.fill('#ims_version', '1.0.0');
    await page.click('#imsSaveBtn');
    await waitForStatus(page, 'نسخه جدید ثبت شد', 'ok');
    assert.equal(rowCount(), 1);
    assert.equal(await page.inputValue('#ims_version'), '1.0.0');
    await context.close();
  } finally {
    sql('DELETE FROM tblIMS_Version; INSERT INTO tblIMS_Version SELECT * FROM ims_keep; DROP TABLE ims_keep;');
  }
  assert.equal(rowCount(), Number(saved));
});

test('a missing table is reported on loading and on saving', async () => {
  const { page, context } = await imsPage();
  sql('ALTER TABLE tblIMS_Version RENAME TO tblIMS_Version_away;');
  try {
    await Promise.all([page.waitForResponse(isLoad), page.click('#reloadBtn')]);
    await waitForStatus(page, TABLE_MISSING, 'err');
    page.on('dialog', (dialog) => dialog.accept());
    await page.fill('#ims_version', '4.0.0');
    await page.click('#imsSaveBtn');
    await waitForStatus(page, 'ذخیره ناموفق: ' + TABLE_MISSING, 'err');
    assert.equal(await page.isEnabled('#imsSaveBtn'), true);
  } finally {
    sql('ALTER TABLE tblIMS_Version_away RENAME TO tblIMS_Version;');
  }
  await context.close();
});

test('screenshots in both themes at every width', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context } = await imsPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => {
        localStorage.setItem('callSearchTheme', value);
      }, theme);
      await Promise.all([page.waitForResponse(isLoad), page.reload()]);
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      await screenshot(page, `ims-${theme}-${width}`);
      await context.close();
    }
  }
});
