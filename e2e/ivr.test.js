// The IVR page on the demo installation: the channels with their outgoing-call settings and the
// dial settings; a channel's IVR turned on with a schedule and numbers, seen after a reload and
// removed; the dial settings changed; a save whose keys the database does not define reported;
// names that look like markup shown as text. The database is read and changed beside the server
// with the sqlite3 command.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useStack, screenshot } = require('./harness');
const { demoSql, clickAndCapture, waitForStatus, openAsAdmin, isLoadOf } = require('./settings_pages');

const WIDTHS = [1366, 1024, 768, 390];
const HOSTILE = `Q"uo'te <img src=x onerror="window.__hit=1">`;
const KEYS = {
  scheduling_to_call: '7c2c6f26-69b4-4c79-9f10-2a709a577aaf',
  time_between_2_calls: 'bcaa029c-4a4d-4d4f-9213-06cb0bcc2882',
  time_before_onhook: '92df95c1-4298-40e5-acef-5edc56e96233',
  loop: 'bc3f1cc9-9fe4-40f8-ab06-8b43371ce8e3',
  active: '24be2e02-747f-4671-b9cc-330105ccdec6',
  last_number: '08dce40b-e7bf-4cbf-a979-762b4e9ec675',
  pre_call_numbers: 'ab69d276-f18a-45d3-974d-d06660d4f7bc',
  call_numbers: '1426d358-7faf-470a-8652-6bf143c9ff36',
  order_for_call_number: 'f3180b22-d615-4caa-82b3-0a6a0bd65b38',
};
const LINE_ACCESS_KEY = '1cf2abf0-cdba-4057-9bef-c0743075a3cd';
const CARD_NUM_KEY = '5030f9db-147e-4dc9-8b04-cf9f37fcea4f';

const stack = useStack();
const sql = demoSql(stack);

// The channel's stored value of an IVR key ("" when there is no row).
function stored(channel, key, column = 'strValue') {
  return sql(`SELECT ${column} FROM VF_GeneralSetting WHERE lower(VFPointer) = '${KEYS[key]}' AND lower(RecordIdPointer) = lower('${channel}');`);
}

function dialSetting(key) {
  return sql(`SELECT strValue FROM VF_GeneralSetting WHERE lower(VFPointer) = '${key}' AND Sequence = 1;`);
}

function settingRows(channel) {
  return Number(sql(`SELECT COUNT(*) FROM VF_GeneralSetting WHERE lower(RecordIdPointer) = lower('${channel}');`));
}

const isLoad = isLoadOf('/api/settings/ivr');

function ivrPage(options) {
  return openAsAdmin(stack, { pagePath: '/settings/ivr', isLoad, ready: '#ivrBody tr.ivr-row' }, options);
}

async function reload(page) {
  await Promise.all([page.waitForResponse(isLoad), page.reload()]);
  await page.waitForSelector('#ivrBody tr.ivr-row');
}

function row(page, channel) {
  return page.locator(`#ivrBody tr[data-channel="${channel}"]`);
}

// What a row's editors show.
async function rowValues(page, channel) {
  return row(page, channel).evaluate((tr) => {
    const field = (name) => tr.querySelector(`[data-field="${name}"]`);
    return {
      active: field('active').checked,
      loop: field('loop').checked,
      scheduling_to_call: field('scheduling_to_call').value,
      time_between_2_calls: field('time_between_2_calls').value,
      time_before_onhook: field('time_before_onhook').value,
      pre_call_numbers: field('pre_call_numbers').value,
      call_numbers: field('call_numbers').value,
      order: field('order_for_call_number').selectedOptions[0].textContent,
    };
  });
}

// A demo channel without IVR settings, and the demo channel whose IVR is on.
function demoChannels() {
  const withActive = sql(`SELECT lower(RecordIdPointer) FROM VF_GeneralSetting WHERE lower(VFPointer) = '${KEYS.active}' AND intValue = 1 AND Sequence = 1 LIMIT 1;`);
  const bare = sql(`SELECT lower(VF_Id) FROM OfflineChannel WHERE lower(VF_Id) NOT IN (SELECT lower(RecordIdPointer) FROM VF_GeneralSetting WHERE RecordIdPointer IS NOT NULL) ORDER BY RecordServerID, CardID, ChannelNum LIMIT 1;`);
  return { active: withActive, bare };
}

test('the page lists every channel with its IVR settings, the cards and the dial settings', async () => {
  const { page, context, problems } = await ivrPage();
  assert.equal(await page.title(), 'تنظیمات — IVR');
  assert.equal(await page.textContent('.topbar .subtitle'), 'تماس خروجی خودکار (Auto Outgoing) و اطلاعات شمارهگیری');
  assert.equal(await page.textContent('.settings-tabs a.active'), 'IVR');
  assert.deepEqual(await page.locator('#ivrTable thead th').allTextContents(), [
    '#', 'کانال', 'نام', 'فعال', 'تکرار (Loop)', 'زمانبندی تماس', 'فاصله بین تماسها (ثانیه)', 'زمان قبل از قطع (ثانیه)',
    'پیششمارهها', 'شمارههای تماس', 'ترتیب تماس', 'عملیات',
  ]);
  assert.equal(await page.locator('#ivrBody tr.ivr-row').count(), Number(sql('SELECT COUNT(*) FROM OfflineChannel;')));
  assert.equal(await page.textContent('.ivr-help'),
    'زمانبندی: بازههای «شروع-پایان» جداشده با «;» (مثال: 08:00-12:00;14:00-18:00) — فهرست شمارهها با «;» جدا شود.');
  assert.equal(await page.textContent('#channelsTitle'), 'تماس خروجی خودکار به تفکیک کانال');
  assert.equal(await page.textContent('#dialTitle'), 'اطلاعات شمارهگیری (Dial Info)');
  assert.equal(await page.inputValue('#dial_lineaccess'), dialSetting(LINE_ACCESS_KEY));
  assert.equal(await page.inputValue('#dial_cardnum'), dialSetting(CARD_NUM_KEY));
  const cards = await page.$$eval('#cardList option', (options) => options.map((o) => o.value));
  assert.equal(cards.length, Number(sql('SELECT COUNT(*) FROM OfflineCard;')));
  assert.ok(cards.every((value) => value === value.trim() && value.length > 0), cards.join('|'));

  const { active } = demoChannels();
  const shown = await rowValues(page, active);
  assert.equal(shown.active, true);
  assert.equal(shown.scheduling_to_call, stored(active, 'scheduling_to_call'));
  assert.equal(shown.call_numbers, stored(active, 'call_numbers'));
  assert.equal(shown.order, 'بر اساس شماره');
  const buttons = await row(page, active).locator('button').allTextContents();
  assert.deepEqual(buttons, ['ذخیره', 'حذف تنظیمات']);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a channel\'s IVR is turned on with a schedule and numbers, seen after a reload, and removed', async () => {
  const { page, context, problems } = await ivrPage();
  const { bare } = demoChannels();
  const name = sql(`SELECT trim(Name) FROM OfflineChannel WHERE lower(VF_Id) = '${bare}';`);
  assert.equal(settingRows(bare), 0);
  const target = row(page, bare);
  await target.locator('[data-field="active"]').check();
  await target.locator('[data-field="loop"]').check();
  await target.locator('[data-field="scheduling_to_call"]').fill('  08:00-12:00;14:00-18:00 ');
  await target.locator('[data-field="time_between_2_calls"]').fill('30');
  await target.locator('[data-field="time_before_onhook"]').fill('');
  await target.locator('[data-field="pre_call_numbers"]').fill('0;9');
  await target.locator('[data-field="call_numbers"]').fill(' 02188001234;09121112233 ');
  await target.locator('[data-field="order_for_call_number"]').selectOption('1');

  const sent = await clickAndCapture(page, target.locator('[data-action="save-channel"]'), '/api/settings/ivr/channel');
  assert.deepEqual(sent, {
    channel_vf_id: bare,
    settings: {
      active: true, loop: true, scheduling_to_call: '08:00-12:00;14:00-18:00', time_between_2_calls: 30,
      time_before_onhook: 0, pre_call_numbers: '0;9', call_numbers: '02188001234;09121112233', order_for_call_number: 1,
    },
  });
  await waitForStatus(page, 'تنظیمات کانال ذخیره شد', 'ok');
  assert.equal(settingRows(bare), 9);
  assert.equal(stored(bare, 'last_number'), '-');
  assert.equal(stored(bare, 'order_for_call_number', 'intValue'), '1');

  await reload(page);
  assert.deepEqual(await rowValues(page, bare), {
    active: true, loop: true, scheduling_to_call: '08:00-12:00;14:00-18:00', time_between_2_calls: '30',
    time_before_onhook: '0', pre_call_numbers: '0;9', call_numbers: '02188001234;09121112233', order: 'بر اساس پیش شماره',
  });

  // Removing asks first; dismissing keeps everything.
  const dialogs = [];
  let answer = false;
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    if (answer) dialog.accept();
    else dialog.dismiss();
  });
  await row(page, bare).locator('[data-action="delete-channel"]').click();
  await page.waitForFunction(() => true);
  assert.equal(settingRows(bare), 9);
  answer = true;
  await clickAndCapture(page, row(page, bare).locator('[data-action="delete-channel"]'),
    `/api/settings/ivr/channel/${bare}`, 'DELETE');
  await waitForStatus(page, 'تنظیمات کانال حذف شد', 'ok');
  assert.deepEqual(dialogs, [`حذف تنظیمات تماس خروجی کانال «${name}»؟`, `حذف تنظیمات تماس خروجی کانال «${name}»؟`]);
  assert.equal(settingRows(bare), 0);
  const cleared = await rowValues(page, bare);
  assert.equal(cleared.active, false);
  assert.equal(cleared.scheduling_to_call, '');
  assert.equal(cleared.call_numbers, '');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a row save overwrites the last number and sends an unknown order as the first choice', async () => {
  const { page, context } = await ivrPage();
  const { active } = demoChannels();
  sql(`UPDATE VF_GeneralSetting SET strValue = '09120000007' WHERE lower(VFPointer) = '${KEYS.last_number}' AND lower(RecordIdPointer) = '${active}';`);
  sql(`UPDATE VF_GeneralSetting SET intValue = 7 WHERE lower(VFPointer) = '${KEYS.order_for_call_number}' AND lower(RecordIdPointer) = '${active}';`);
  await reload(page);
  assert.equal((await rowValues(page, active)).order, 'بر اساس شماره');
  const sent = await clickAndCapture(page, row(page, active).locator('[data-action="save-channel"]'), '/api/settings/ivr/channel');
  assert.equal(sent.settings.order_for_call_number, 0);
  assert.equal('last_number' in sent.settings, false);
  await waitForStatus(page, 'تنظیمات کانال ذخیره شد', 'ok');
  assert.equal(stored(active, 'last_number'), '-');
  assert.equal(stored(active, 'order_for_call_number', 'intValue'), '0');
  await context.close();
});

test('the dial settings are changed and kept; both may be emptied', async () => {
  const { page, context, problems } = await ivrPage();
  await page.fill('#dial_lineaccess', ' 0 ');
  await page.fill('#dial_cardnum', ' REC-01 0x02 ');
  const sent = await clickAndCapture(page, page.locator('#dialSaveBtn'), '/api/settings/ivr/dialinfo');
  assert.deepEqual(sent, { line_access: '0', card_num: 'REC-01 0x02' });
  await waitForStatus(page, 'اطلاعات شمارهگیری ذخیره شد', 'ok');
  assert.equal(dialSetting(LINE_ACCESS_KEY), '0');
  assert.equal(dialSetting(CARD_NUM_KEY), 'REC-01 0x02');
  await reload(page);
  assert.equal(await page.inputValue('#dial_lineaccess'), '0');
  assert.equal(await page.inputValue('#dial_cardnum'), 'REC-01 0x02');

  await page.fill('#dial_lineaccess', '');
  await page.fill('#dial_cardnum', '');
  await page.click('#dialSaveBtn');
  await waitForStatus(page, 'اطلاعات شمارهگیری ذخیره شد', 'ok');
  assert.equal(dialSetting(LINE_ACCESS_KEY), '');
  assert.equal(dialSetting(CARD_NUM_KEY), '');
  assert.equal(Number(sql(`SELECT COUNT(*) FROM VF_GeneralSetting WHERE lower(VFPointer) IN ('${LINE_ACCESS_KEY}', '${CARD_NUM_KEY}');`)), 2);
  assert.deepEqual(problems, []);
  await context.close();
});

test('settings the database does not define are named as not saved', async () => {
  const { page, context } = await ivrPage();
  const { bare } = demoChannels();
  const definition = sql(`SELECT VF_Id || '|' || Data FROM VakorFrameWork WHERE lower(VF_Id) = '${KEYS.loop}';`);
  sql(`DELETE FROM VakorFrameWork WHERE lower(VF_Id) = '${KEYS.loop}';`);
  try {
    await row(page, bare).locator('[data-field="loop"]').check();
    await row(page, bare).locator('[data-action="save-channel"]').click();
    await waitForStatus(page,
      'تنظیمات کانال ذخیره شد، اما این موارد در تعریفهای این دیتابیس (VakorFrameWork) نیستند و ذخیره نشدند: تکرار (Loop)', 'warn');
    assert.equal(settingRows(bare), 8);
  } finally {
    const [id, data] = definition.split('|');
    sql(`INSERT INTO VakorFrameWork (VF_Id, Data) VALUES ('${id}', '${data.replace(/'/g, "''")}');`);
    sql(`DELETE FROM VF_GeneralSetting WHERE lower(RecordIdPointer) = '${bare}';`);
  }
  await context.close();
});

test('channel names and values that look like markup are shown as text', async () => {
  const { page, context, problems } = await ivrPage();
  const { bare } = demoChannels();
  const oldName = sql(`SELECT Name FROM OfflineChannel WHERE lower(VF_Id) = '${bare}';`);
  const quoted = HOSTILE.replace(/'/g, "''");
  sql(`UPDATE OfflineChannel SET Name = '${quoted}' WHERE lower(VF_Id) = '${bare}';`);
  sql(`INSERT INTO VF_GeneralSetting (VFPointer, RecordIdPointer, Sequence, strValue) VALUES ('${KEYS.call_numbers}', '${bare}', 1, '${quoted}');`);
  try {
    await reload(page);
    assert.equal(await row(page, bare).locator('td.ivr-name').textContent(), HOSTILE);
    assert.equal((await rowValues(page, bare)).call_numbers, HOSTILE);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.equal(await page.locator('#ivrBody img').count(), 0);
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss();
    });
    await row(page, bare).locator('[data-action="delete-channel"]').click();
    await page.waitForFunction(() => true);
    assert.deepEqual(dialogs, [`حذف تنظیمات تماس خروجی کانال «${HOSTILE}»؟`]);
  } finally {
    sql(`UPDATE OfflineChannel SET Name = '${oldName.replace(/'/g, "''")}' WHERE lower(VF_Id) = '${bare}';`);
    sql(`DELETE FROM VF_GeneralSetting WHERE lower(RecordIdPointer) = '${bare}';`);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failed channel listing shows no channels and no error; a missing table shows its message', async () => {
  const { page, context } = await ivrPage();
  await page.route('**/api/settings/ivr', (route) => route.fulfill({
    status: 200, contentType: 'application/json',
    body: JSON.stringify({ ok: false, available: true, error: 'boom', channels: [], cards: [], dial_line_access: '', dial_card_num: '' }),
  }));
  await page.click('#reloadBtn');
  await page.waitForSelector('#ivrBody tr.empty-row');
  assert.equal(await page.textContent('#ivrBody tr.empty-row td'), 'کانالی یافت نشد');
  assert.equal(await page.getAttribute('#ivrBody tr.empty-row td', 'colspan'), '12');
  assert.equal(await page.isHidden('#pageStatus'), true);
  await page.unroute('**/api/settings/ivr');

  sql('ALTER TABLE OfflineChannel RENAME TO OfflineChannel_away;');
  try {
    await page.click('#reloadBtn');
    await waitForStatus(page, 'جدول کانالها در این دیتابیس یافت نشد', 'err');
  } finally {
    sql('ALTER TABLE OfflineChannel_away RENAME TO OfflineChannel;');
  }
  await context.close();
});

test('screenshots in both themes at every width', async () => {
  for (const [key, value] of [[LINE_ACCESS_KEY, '9'], [CARD_NUM_KEY, 'REC-02 0x03']]) {
    sql(`UPDATE VF_GeneralSetting SET strValue = '${value}' WHERE lower(VFPointer) = '${key}' AND Sequence = 1;`);
  }
  for (const theme of ['light', 'dark']) {
    for (const width of WIDTHS) {
      const { page, context } = await ivrPage({ viewport: { width, height: 900 } });
      await page.evaluate((value) => {
        localStorage.setItem('callSearchTheme', value);
      }, theme);
      await reload(page);
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `${theme} ${width}: ${overflow} px wider than the window`);
      await screenshot(page, `ivr-${theme}-${width}`);
      // The channel whose IVR is on, with the table scrolled to its buttons.
      await row(page, demoChannels().active).scrollIntoViewIfNeeded();
      await page.locator('.ivr-table-wrapper').evaluate((wrapper) => { wrapper.scrollLeft = -wrapper.scrollWidth; });
      await screenshot(page, `ivr-${theme}-${width}-active-row`);
      await context.close();
    }
  }
});
