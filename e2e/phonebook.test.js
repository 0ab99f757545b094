// The phone-book page on the demo data: the list with its count line, kind badges and Persian
// digits, paging with the form's current text, the contact dialog and how it closes, the vCard
// builder as a table of cases, QR codes read back with a decoder and compared byte for byte,
// contacts that cannot go into a code, a database without the contacts table or with one that
// cannot be read, and the look of the page in both themes at four widths.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const path = require('node:path');
const jsQR = require('jsqr');
const { ACCOUNTS, useStack, login, screenshot } = require('./harness');

const PER_PAGE = 50;
const QR_SIZE = 300;
const CRLF = '\r\n';
const WIDTHS = [1366, 1024, 768, 390];

const TEXT = {
  unavailable: 'جدول دفتر تلفن در این دیتابیس یافت نشد',
  loadError: 'خطا در بارگذاری دفتر تلفن',
  scanToSave: 'اسکن کنید تا در تلفن ذخیره شود',
  needNameOrNumber: 'برای ذخیره در تلفن، نام یا شماره تماس نیاز است',
  noQrCode: 'نمایش بارکد ممکن نبود',
};

const stack = useStack();

function fa(value) {
  return String(value).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
}

// Changes the demo database under the running server, as another program of the site would.
function runSql(sql) {
  const database = path.join(stack.stack.dir, 'vakor-demo.db');
  const script = 'import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\nc.executescript(sys.argv[2])\nc.commit()\nc.close()';
  childProcess.execFileSync('python3', ['-c', script, database, sql]);
}

async function api(page, query) {
  const res = await page.request.get(`/api/phonebook?${query}`);
  assert.equal(res.status(), 200, query);
  return res.json();
}

function contactRows(page) {
  return page.locator('#pbBody tr.pb-row');
}

// Waits until the list shows the answer to the request that `action` starts.
async function afterLoad(page, action) {
  const answer = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/phonebook');
  await action();
  const res = await answer;
  await page.waitForFunction(() => !document.querySelector('#pbBody tr.loading-row'));
  return res;
}

async function phoneBookPage(options = {}) {
  const handle = await stack.newPage(options);
  await login(handle.page, ACCOUNTS.admin.user, ACCOUNTS.admin.password);
  await afterLoad(handle.page, () => handle.page.goto('/phonebook'));
  return handle;
}

async function search(page, text, type = '') {
  await page.fill('#pb_search', text);
  await page.selectOption('#pb_type', type);
  return afterLoad(page, () => page.click('#pbSearchBtn'));
}

async function cellTexts(page, column) {
  return page.$$eval(`#pbBody tr.pb-row td:nth-child(${column})`, (cells) => cells.map((c) => c.textContent));
}

// The image the dialog drew, as its pixels at natural size, decoded by the QR reader.
async function readQrCode(page) {
  const image = page.locator('#pb_detail .pb-qr img');
  await image.waitFor();
  const pixels = await image.evaluate(async (img) => {
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const box = img.getBoundingClientRect();
    return { width: canvas.width, height: canvas.height, data: Array.from(data), shown: [box.width, box.height] };
  });
  const code = jsQR(Uint8ClampedArray.from(pixels.data), pixels.width, pixels.height);
  assert.ok(code, 'the QR code should decode');
  return { bytes: Buffer.from(code.binaryData), text: code.data, pixels };
}

async function openFirstRow(page) {
  await contactRows(page).first().click();
  await page.locator('#pbModalOverlay.active').waitFor();
}

async function fieldValues(page) {
  return page.$$eval('#pb_detail .pb-field', (fields) => fields.map((f) => [
    f.querySelector('.pb-field-label').textContent,
    f.querySelector('.pb-field-value').textContent,
    f.querySelector('.pb-field-value').classList.contains('muted'),
  ]));
}

test('the first page lists 50 contacts numbered in Persian digits, with kinds, numbers and paging', async () => {
  const { context, page, problems } = await phoneBookPage();
  const answer = await api(page, 'page=1&per_page=50');
  assert.ok(answer.total > PER_PAGE, 'the demo should hold more than one page');
  assert.equal(await contactRows(page).count(), PER_PAGE);
  assert.equal(await page.textContent('#pb_count'), `کل: ${fa(answer.total)} مخاطب`);

  const numbers = await cellTexts(page, 1);
  assert.equal(numbers[0], '۱');
  assert.equal(numbers[49], '۵۰');
  const names = await cellTexts(page, 2);
  const kinds = await cellTexts(page, 3);
  const phones = await cellTexts(page, 4);
  answer.contacts.forEach((contact, i) => {
    assert.equal(names[i], contact.full_name || contact.name || '-');
    assert.equal(kinds[i], contact.is_company ? 'شرکت' : 'مخاطب');
    assert.equal(phones[i], contact.phones.length ? contact.phones.map(fa).join('، ') : '-');
  });
  // Rows without a name sort first in the demo; one of them has no number either.
  assert.equal(names[0], '-');
  assert.ok(phones.includes('-'));
  const badges = await page.$$eval('#pbBody tr.pb-row td:nth-child(3) .badge', (els) => els.map((e) => e.className));
  answer.contacts.forEach((contact, i) => {
    assert.equal(badges[i], contact.is_company ? 'badge badge-other' : 'badge badge-incoming');
  });
  assert.ok(kinds.includes('شرکت') && kinds.includes('مخاطب'));

  const pages = Math.ceil(answer.total / PER_PAGE);
  assert.deepEqual(await page.$$eval('#pb_pagination > *', (els) => els.map((e) => e.textContent)),
    [`صفحه ۱ از ${fa(pages)}`, 'بعدی']);

  const second = await api(page, 'page=2&per_page=50');
  await afterLoad(page, () => page.click('#pb_pagination button:has-text("بعدی")'));
  assert.equal((await cellTexts(page, 1))[0], '۵۱');
  assert.equal((await cellTexts(page, 2))[0], second.contacts[0].full_name || second.contacts[0].name);
  assert.deepEqual(await page.$$eval('#pb_pagination > *', (els) => els.map((e) => e.textContent)),
    ['قبلی', `صفحه ۲ از ${fa(pages)}`, 'بعدی']);
  await afterLoad(page, () => page.click('#pb_pagination button:has-text("قبلی")'));
  assert.equal((await cellTexts(page, 1))[0], '۱');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the kind filter, the search and clearing the form', async () => {
  const { context, page, problems } = await phoneBookPage();
  const res = await search(page, 'nemoone-pars', 'company');
  const url = new URL(res.url());
  assert.equal(url.searchParams.get('q'), 'nemoone-pars');
  assert.equal(url.searchParams.get('type'), 'company');
  assert.equal(url.searchParams.get('per_page'), '50');
  assert.deepEqual(await cellTexts(page, 2), ['شرکت بازرگانی نمونه پارس']);
  assert.equal(await page.textContent('#pb_count'), 'کل: ۱ مخاطب');
  // One page: no paging.
  assert.equal(await page.locator('#pb_pagination > *').count(), 0);
  // A number both in chTel3 and in the numbers table is listed once, at its own place.
  assert.deepEqual(await cellTexts(page, 4), ['۰۲۱۸۸۷۷۶۶۵۵، ۰۲۱۸۸۷۷۶۶۵۶، ۰۲۱۸۸۷۷۶۶۵۷، ۰۹۳۵۱۲۳۴۵۶۷']);

  await search(page, 'nemoone-pars', 'person');
  assert.equal(await page.textContent('#pbBody'), 'مخاطبی یافت نشد');
  assert.equal(await page.textContent('#pb_count'), 'کل: ۰ مخاطب');

  // A search text travels trimmed, and an empty one and "all" travel not at all.
  const cleared = await afterLoad(page, () => page.click('#pbClearBtn'));
  assert.equal(await page.inputValue('#pb_search'), '');
  assert.equal(await page.inputValue('#pb_type'), '');
  assert.equal(new URL(cleared.url()).search, '?page=1&per_page=50');
  const padded = await search(page, '   nemoone-pars  ');
  assert.equal(new URL(padded.url()).searchParams.get('q'), 'nemoone-pars');
  assert.deepEqual(problems, []);
  await context.close();
});

test('values from the database are shown as text, never as markup', async () => {
  const markup = '<img src=x onerror="window.injected=1"><b>نام</b>';
  runSql(`INSERT INTO tblIMS_CompanyPerson (iId, chName, bC, chMobile, chNote, bDelete)
          VALUES (990002, '${markup.replace(/'/g, "''")}', 0, '<i>0912</i>', '<script>window.injected=2</script>', 0);`);
  try {
    const { context, page, problems } = await phoneBookPage();
    await search(page, 'onerror');
    assert.deepEqual(await cellTexts(page, 2), [markup]);
    assert.deepEqual(await cellTexts(page, 4), ['<i>۰۹۱۲</i>']);
    await openFirstRow(page);
    const fields = new Map((await fieldValues(page)).map(([label, value]) => [label, value]));
    assert.equal(fields.get('نام'), markup);
    assert.equal(fields.get('یادداشت'), '<script>window.injected=2</script>');
    assert.equal(await page.locator('#pbBody b, #pbBody i, #pb_detail b, #pb_detail script, #pbBody img').count(), 0);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    runSql('DELETE FROM tblIMS_CompanyPerson WHERE iId = 990002;');
  }
});

test('a new search text and "بعدی" without searching load the next page of the new text', async () => {
  const { context, page, problems } = await phoneBookPage();
  const expected = await api(page, `page=2&per_page=50&q=${encodeURIComponent('رضا')}`);
  assert.ok(expected.contacts.length > 0, 'the demo should hold more than 50 contacts with رضا');
  await page.fill('#pb_search', 'رضا');
  const res = await afterLoad(page, () => page.click('#pb_pagination button:has-text("بعدی")'));
  const url = new URL(res.url());
  assert.equal(url.searchParams.get('q'), 'رضا');
  assert.equal(url.searchParams.get('page'), '2');
  assert.deepEqual(await cellTexts(page, 2), expected.contacts.map((c) => c.full_name || c.name || '-'));
  assert.equal((await cellTexts(page, 1))[0], '۵۱');
  assert.equal(await page.textContent('#pb_count'), `کل: ${fa(expected.total)} مخاطب`);
  assert.equal(await page.textContent('#pb_pagination .page-info'),
    `صفحه ۲ از ${fa(Math.ceil(expected.total / PER_PAGE))}`);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the vCard builder, as a table of cases', async () => {
  const { context, page } = await phoneBookPage();
  const cases = [
    {
      what: 'every field, with the text escapes of name, e-mail, address and note',
      contact: {
        full_name: 'a\\b;c,d', name: 'ignored', phones: ['09121234567', '021-555'], mobile: '09121234567',
        email: 'x,y@z.ir', address: 'تهران، خیابان ۱;طبقه ۲', note: 'یک, دو\nسه',
      },
      lines: ['FN:a\\\\b\\;c\\,d', 'TEL;TYPE=CELL:09121234567', 'TEL;TYPE=HOME:021-555', 'EMAIL:x\\,y@z.ir',
        'ADR:;;تهران، خیابان ۱\\;طبقه ۲;;;', 'NOTE:یک\\, دو\\nسه'],
    },
    {
      what: 'a Windows line break and a lone CR in a note are line breaks',
      contact: { full_name: 'n', phones: [], note: 'a\r\nb\rc' },
      lines: ['FN:n', 'NOTE:a\\nb\\nc'],
    },
    {
      what: 'CELL only for 09 followed by digits; numbers go in unchanged',
      contact: { full_name: 'n', phones: ['09121234567', '0912-123-4567', '0912 1234567', '9121234567', '+989121234567', '09', '۰۹۱۲۱۲۳۴۵۶۷', '021;1'] },
      lines: ['FN:n', 'TEL;TYPE=CELL:09121234567', 'TEL;TYPE=HOME:0912-123-4567', 'TEL;TYPE=HOME:0912 1234567',
        'TEL;TYPE=HOME:9121234567', 'TEL;TYPE=HOME:+989121234567', 'TEL;TYPE=HOME:09',
        'TEL;TYPE=HOME:۰۹۱۲۱۲۳۴۵۶۷', 'TEL;TYPE=HOME:021;1'],
    },
    {
      what: 'only a mobile and no name: the version lines, one TEL and the end',
      contact: { full_name: '', name: '', phones: [], mobile: '09357654321' },
      lines: ['TEL;TYPE=CELL:09357654321'],
    },
    {
      what: 'the mobile is used only when there are no phones',
      contact: { full_name: 'n', phones: ['021'], mobile: '0912' },
      lines: ['FN:n', 'TEL;TYPE=HOME:021'],
    },
    {
      what: 'FN from the name when the full name is empty, trimmed',
      contact: { full_name: '', name: '  کاوه ', phones: [] },
      lines: ['FN:کاوه'],
    },
    {
      what: 'FN left out when the name is only blanks; empty fields left out',
      contact: { full_name: '', name: '   ', phones: [], mobile: '', email: '', address: '', note: '' },
      lines: [],
    },
  ];
  const built = await page.evaluate((contacts) => contacts.map((c) => phoneBookVCard(c)), cases.map((c) => c.contact));
  cases.forEach((c, i) => {
    assert.equal(built[i], ['BEGIN:VCARD', 'VERSION:3.0', ...c.lines, 'END:VCARD'].join(CRLF), c.what);
  });
  await context.close();
});

test('the QR code of a contact reads back as its vCard, byte for byte, Persian text included', async () => {
  const { context, page, problems } = await phoneBookPage();
  await search(page, 'zahra.nikseresht');
  assert.equal(await contactRows(page).count(), 1);
  await openFirstRow(page);
  const expected = [
    'BEGIN:VCARD',
    'VERSION:3.0',
    'FN:زهرا نیک‌سرشت',
    'TEL;TYPE=CELL:09121234567',
    'TEL;TYPE=HOME:02166554433',
    'TEL;TYPE=HOME:03134567890',
    'EMAIL:zahra.nikseresht@mail.ir',
    'ADR:;;اصفهان، خیابان چهارباغ بالا، پلاک ۷;;;',
    'END:VCARD',
  ].join(CRLF);
  const code = await readQrCode(page);
  assert.ok(code.bytes.equals(Buffer.from(expected, 'utf8')), `decoded: ${JSON.stringify(code.bytes.toString('utf8'))}`);
  assert.deepEqual(code.pixels.shown, [QR_SIZE, QR_SIZE]);
  assert.ok(Math.abs(code.pixels.width - QR_SIZE) <= 1, `natural width ${code.pixels.width}`);
  assert.equal(await page.textContent('#pb_detail .pb-qr-caption'), TEXT.scanToSave);
  assert.equal(await page.textContent('#pbModalTitle'), 'جزئیات مخاطب');
  assert.deepEqual(await fieldValues(page), [
    ['نام', 'زهرا نیک‌سرشت', false],
    ['نوع', 'مخاطب', false],
    ['تلفنها', '۰۹۱۲۱۲۳۴۵۶۷، ۰۲۱۶۶۵۵۴۴۳۳، ۰۳۱۳۴۵۶۷۸۹۰', false],
    ['موبایل', '۰۹۱۲۱۲۳۴۵۶۷', false],
    ['فکس', '—', true],
    ['ایمیل', 'zahra.nikseresht@mail.ir', false],
    ['وب', '—', true],
    ['کد پستی', '—', true],
    ['آدرس', 'اصفهان، خیابان چهارباغ بالا، پلاک ۷', false],
    ['یادداشت', '—', true],
  ]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a company note with a comma and a line break, and a mobile alone without a name, read back from their codes', async () => {
  const { context, page, problems } = await phoneBookPage();
  await search(page, 'nemoone-pars');
  await openFirstRow(page);
  const company = await readQrCode(page);
  assert.equal(company.bytes.toString('utf8'), [
    'BEGIN:VCARD', 'VERSION:3.0', 'FN:شرکت بازرگانی نمونه پارس',
    'TEL;TYPE=HOME:02188776655', 'TEL;TYPE=HOME:02188776656', 'TEL;TYPE=HOME:02188776657', 'TEL;TYPE=CELL:09351234567',
    'EMAIL:info@nemoone-pars.ir', 'ADR:;;تهران، خیابان ولیعصر، کوچه ۱۲، پلاک ۳۴، طبقه ۲;;;',
    'NOTE:تماس فقط صبح‌ها، قبل از ساعت ۱۲\\nپیگیری سفارش با واحد فروش', 'END:VCARD',
  ].join(CRLF));
  const fields = new Map((await fieldValues(page)).map(([label, value]) => [label, value]));
  assert.equal(fields.get('نوع'), 'شرکت');
  assert.equal(fields.get('یادداشت'), 'تماس فقط صبح‌ها، قبل از ساعت ۱۲\nپیگیری سفارش با واحد فروش');
  assert.equal(fields.get('وب'), 'www.nemoone-pars.ir');
  assert.equal(fields.get('کد پستی'), '۱۵۹۱۶۳۴۳۱۱');
  await page.keyboard.press('Escape');

  // Persons sort first by name; the demo's nameless person has a mobile only.
  await search(page, '', 'person');
  assert.equal((await cellTexts(page, 2))[0], '-');
  await openFirstRow(page);
  const mobileOnly = await readQrCode(page);
  assert.equal(mobileOnly.text, ['BEGIN:VCARD', 'VERSION:3.0', 'TEL;TYPE=CELL:09357654321', 'END:VCARD'].join(CRLF));
  assert.deepEqual(problems, []);
  await context.close();
});

test('a contact with neither name nor numbers shows its fields and the caption, and no code', async () => {
  const { context, page, problems } = await phoneBookPage();
  await search(page, '', 'company');
  assert.equal((await cellTexts(page, 2))[0], '-');
  assert.equal((await cellTexts(page, 4))[0], '-');
  await openFirstRow(page);
  assert.equal(await page.textContent('#pb_detail .pb-qr-caption'), TEXT.needNameOrNumber);
  assert.equal(await page.locator('#pb_detail .pb-qr, #pb_detail img, #pb_detail .pb-qr-failed').count(), 0);
  const fields = await fieldValues(page);
  assert.deepEqual(fields.slice(0, 4), [['نام', '—', true], ['نوع', 'شرکت', false], ['تلفنها', '—', true], ['موبایل', '—', true]]);
  assert.deepEqual(fields[9], ['یادداشت', 'ردیف ناقص، از سامانه قبلی', false]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the dialog closes with its button, a click outside it and Escape', async () => {
  const { context, page, problems } = await phoneBookPage();
  const overlay = page.locator('#pbModalOverlay');
  assert.equal(await overlay.isVisible(), false);
  const closers = [
    ['button', () => page.click('#pbModalClose')],
    ['outside', () => page.mouse.click(5, 5)],
    ['Escape', () => page.keyboard.press('Escape')],
  ];
  for (const [how, close] of closers) {
    await contactRows(page).nth(3).click();
    await overlay.waitFor({ state: 'visible' });
    // A click inside the dialog keeps it open.
    await page.click('#pb_detail .pb-fields');
    assert.equal(await overlay.isVisible(), true, how);
    await close();
    await overlay.waitFor({ state: 'hidden' });
    assert.equal(await page.locator('#pb_detail > *').count(), 0, how);
  }
  // The keyboard opens a row too.
  await contactRows(page).nth(2).focus();
  await page.keyboard.press('Enter');
  await overlay.waitFor({ state: 'visible' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('a vCard too long for a QR code, and a missing generator script, show the fallback text', async () => {
  const note = 'یادداشت بلند '.repeat(80);
  runSql(`INSERT INTO tblIMS_CompanyPerson (iId, chName, bC, chMobile, chAddress, chNote, bDelete)
          VALUES (990001, 'آزمون بارکد بلند', 0, '09120000001', '${'نشانی '.repeat(60)}', '${note}', 0);`);
  try {
    const { context, page, problems } = await phoneBookPage();
    await search(page, 'آزمون بارکد بلند');
    await openFirstRow(page);
    await page.locator('#pb_detail .pb-qr-failed').waitFor();
    assert.equal(await page.textContent('#pb_detail .pb-qr-failed'), TEXT.noQrCode);
    assert.equal(await page.locator('#pb_detail .pb-qr, #pb_detail img').count(), 0);
    const fields = new Map((await fieldValues(page)).map(([label, value]) => [label, value]));
    assert.equal(fields.get('یادداشت'), note.trim());
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    runSql('DELETE FROM tblIMS_CompanyPerson WHERE iId = 990001;');
  }

  const { context, page } = await phoneBookPage();
  await page.route('**/static/js/qrcode.min.js*', (route) => route.abort());
  await afterLoad(page, () => page.reload());
  await search(page, 'zahra.nikseresht');
  await openFirstRow(page);
  assert.equal(await page.textContent('#pb_detail .pb-qr-failed'), TEXT.noQrCode);
  assert.equal(await page.textContent('#pb_detail .pb-qr-caption'), TEXT.scanToSave);
  await context.close();
});

test('a database without the contacts table shows its message and no paging; a failing query its error', async () => {
  const { context, page, problems } = await phoneBookPage();
  assert.ok(await page.locator('#pb_pagination > *').count() > 0);
  runSql('ALTER TABLE tblIMS_CompanyPerson RENAME TO tblIMS_CompanyPerson_away;');
  try {
    await afterLoad(page, () => page.click('#pbSearchBtn'));
    assert.equal(await page.textContent('#pbBody'), TEXT.unavailable);
    assert.equal(await page.textContent('#pb_count'), '');
    assert.equal(await page.locator('#pb_pagination > *').count(), 0);
    await screenshot(page, 'phonebook-unavailable');
  } finally {
    runSql('ALTER TABLE tblIMS_CompanyPerson_away RENAME TO tblIMS_CompanyPerson;');
  }

  runSql('ALTER TABLE tblIMS_CompanyPerson RENAME COLUMN chNote TO chNoteAway;');
  try {
    const res = await afterLoad(page, () => page.click('#pbSearchBtn'));
    assert.equal(res.status(), 500);
    assert.match(await page.textContent('#pbBody'), new RegExp(`^${TEXT.loadError}.*chNote`));
    assert.equal(await page.textContent('#pb_count'), '');
    assert.equal(await page.locator('#pb_pagination > *').count(), 0);
  } finally {
    runSql('ALTER TABLE tblIMS_CompanyPerson RENAME COLUMN chNoteAway TO chNote;');
  }
  await afterLoad(page, () => page.click('#pbSearchBtn'));
  assert.equal(await contactRows(page).count(), PER_PAGE);
  // The failed request is the browser's console error; nothing else went wrong.
  assert.ok(problems.every((p) => /status of 500/.test(p)), problems.join('\n'));
  await context.close();
});

test('the page and the dialog in both themes at 1366, 1024, 768 and 390 pixels', async () => {
  const { context, page, problems } = await phoneBookPage({ viewport: { width: 1366, height: 850 } });
  for (const theme of ['light', 'dark']) {
    if (theme === 'dark') {
      // The theme button sits in the sidebar, which is a closed drawer at phone width.
      await page.setViewportSize({ width: 1366, height: 850 });
      await page.click('#themeToggle');
    }
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: width === 390 ? 844 : 850 });
      await search(page, 'nemoone-pars');
      await search(page, '');
      await screenshot(page, `phonebook-${theme}-${width}`);
      await page.locator('#pb_pagination').scrollIntoViewIfNeeded();
      await screenshot(page, `phonebook-${theme}-${width}-paging`);
      await search(page, 'nemoone-pars');
      await openFirstRow(page);
      await page.locator('#pb_detail .pb-qr img').waitFor();
      await screenshot(page, `phonebook-${theme}-${width}-dialog`);
      // The dialog fits the screen's width; the code keeps its size down to phone width.
      const box = await page.locator('.pb-modal').boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= width, `${theme} ${width}: dialog ${JSON.stringify(box)}`);
      const qr = await page.locator('#pb_detail .pb-qr img').boundingBox();
      assert.equal(Math.round(qr.width), QR_SIZE, `${theme} ${width}`);
      await page.keyboard.press('Escape');
    }
    // A contact that cannot go into a code, at phone width.
    await search(page, '', 'company');
    await openFirstRow(page);
    await screenshot(page, `phonebook-${theme}-390-no-code`);
    await page.keyboard.press('Escape');
  }
  assert.deepEqual(problems, []);
  await context.close();
});
