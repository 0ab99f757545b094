// The calls page's player for reviewing calls, on the demo data, whose recordings last as long
// as their calls: the speed (kept for the next visit) and the ten-second skips, the keyboard
// shortcuts and where they stay out of the way, the next call of the list without closing, the
// waveform with its click to seek (and its quiet absence when the recording cannot be decoded),
// a three-minute call played to its end, and the look of the player in both themes and four
// widths.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, useStack, screenshot } = require('./harness');

// The skips and shortcuts below need this much recording to move in.
const LONG_CALL_S = 40;
const THREE_MINUTES_S = 180;
// Pages of the newest calls searched for a three-minute one with its recording.
const LATEST_PER_PAGE = 100;
const LATEST_PAGES = 10;
const TOLERANCE_S = 0.6;
const WIDTHS = [1366, 1024, 768, 390];

const stack = useStack();

function fa(value) {
  return String(value).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
}

// A length as the player writes it, minutes and seconds in Persian digits.
function clockText(seconds) {
  const pad = (n) => String(n).padStart(2, '0');
  return fa(`${pad(Math.floor(seconds / 60))}:${pad(seconds % 60)}`);
}

// The calls page with the availability of the first rows known; `durations` holds each listed
// call's duration in seconds as the server gave it, by "callId|table".
async function callsPage(options = {}) {
  const handle = await stack.signedInPage(ACCOUNTS.admin, { ...options, path: null });
  const checked = handle.page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/check');
  const listed = handle.page.waitForResponse((res) => new URL(res.url()).pathname === '/api/latest');
  await handle.page.goto('/');
  await checked;
  const { calls } = await (await listed).json();
  handle.durations = new Map(calls.map((call) => [`${call.call_id}|${call.table}`, call.duration_sec]));
  await handle.page.waitForFunction(() => document.querySelectorAll('#resultsBody button.play-btn').length > 0);
  return handle;
}

function audioState(page) {
  return page.$eval('#audioPlayer', (audio) => ({
    src: audio.getAttribute('src') || '',
    time: audio.currentTime,
    duration: audio.duration,
    paused: audio.paused,
    rate: audio.playbackRate,
  }));
}

// The file kind of a call's recording, as the server's availability check names it.
async function recordingKind(page, callId, table) {
  const query = new URLSearchParams({ call_id: callId, table });
  const answer = await (await page.request.get(`/api/audio/check?${query}`)).json();
  return answer.available ? answer.extension.replace(/^\./, '').toUpperCase() : '';
}

// Opens the player on the first row from `fromRow` whose call lasts at least LONG_CALL_S with a
// WAV recording (whose length is exact to the sample; the demo also holds MP3 files), checks that
// the player's length is the call's, and leaves it paused at the start. Gives the row's index
// and the call's length in seconds.
async function openLongCall({ page, durations }, fromRow = 0) {
  const count = await page.locator('#resultsBody tr').count();
  for (let i = fromRow; i < count; i++) {
    const button = page.locator('#resultsBody tr').nth(i).locator('button.play-btn');
    if (await button.isDisabled()) continue;
    const { callId, table } = await button.evaluate((b) => ({ callId: b.dataset.callId, table: b.dataset.table }));
    const seconds = durations.get(`${callId}|${table}`);
    if (!(seconds >= LONG_CALL_S) || await recordingKind(page, callId, table) !== 'WAV') continue;
    await button.click();
    await page.waitForSelector('#playerOverlay:not([hidden])');
    await page.waitForFunction(() => {
      const audio = document.getElementById('audioPlayer');
      return (audio.duration > 0 && !audio.paused) || audio.error || !document.getElementById('playerError').hidden;
    });
    const state = await audioState(page);
    assert.equal(state.duration, seconds, `the recording of ${callId} lasts as long as its call`);
    await page.$eval('#audioPlayer', (audio) => { audio.pause(); audio.currentTime = 0; });
    return { row: i, seconds };
  }
  throw new Error(`no row plays a WAV recording of ${LONG_CALL_S} seconds or more`);
}

async function waitForTime(page, expected) {
  await page.waitForFunction(({ at, tolerance }) => {
    const audio = document.getElementById('audioPlayer');
    return !audio.seeking && Math.abs(audio.currentTime - at) < tolerance;
  }, { at: expected, tolerance: TOLERANCE_S });
}

async function setTime(page, seconds) {
  await page.$eval('#audioPlayer', (audio, at) => { audio.currentTime = at; }, seconds);
  await waitForTime(page, seconds);
}

test('speed and the ten-second skips change playbackRate and currentTime; the speed is kept', async () => {
  const handle = await callsPage();
  const { context, page, problems } = handle;
  const { row, seconds } = await openLongCall(handle);
  assert.equal(await page.inputValue('#playerSpeed'), '1');
  assert.deepEqual(await page.$$eval('#playerSpeed option', (options) => options.map((o) => [o.value, o.textContent])),
    [['0.75', '۰٫۷۵×'], ['1', '۱×'], ['1.25', '۱٫۲۵×'], ['1.5', '۱٫۵×'], ['2', '۲×']]);
  for (const rate of ['0.75', '2', '1.5']) {
    await page.selectOption('#playerSpeed', rate);
    assert.equal((await audioState(page)).rate, Number(rate));
  }
  assert.equal(await page.evaluate(() => localStorage.getItem('callPlayerRate')), '1.5');

  await setTime(page, 20);
  await page.click('#playerForward');
  await waitForTime(page, 30);
  await page.click('#playerBack');
  await page.click('#playerBack');
  await waitForTime(page, 10);
  await page.click('#playerBack');
  await waitForTime(page, 0); // not before the start
  await setTime(page, seconds - 5);
  await page.click('#playerForward');
  await waitForTime(page, seconds); // not past the end
  // Position and length in Persian digits.
  await page.waitForFunction((text) => document.getElementById('playerCurrent').textContent === text, clockText(seconds));
  assert.equal(await page.textContent('#playerLength'), clockText(seconds));

  // Another call keeps the speed, and so does the next visit.
  await page.click('#playerClose');
  await openLongCall(handle, row + 1);
  assert.equal((await audioState(page)).rate, 1.5);
  // The address names the open call, so the reload opens it again.
  await page.reload();
  await page.waitForSelector('#playerOverlay:not([hidden])');
  await page.waitForFunction(() => document.getElementById('audioPlayer').duration > 0);
  assert.equal(await page.inputValue('#playerSpeed'), '1.5');
  assert.equal((await audioState(page)).rate, 1.5);
  assert.deepEqual(problems, []);
  await context.close();
});

test('keyboard shortcuts while the player is open, listed in its tooltip, and not while typing', async () => {
  const handle = await callsPage();
  const { context, page, problems } = handle;
  await openLongCall(handle);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'playerPlay');

  // Space toggles once, also with the focus on the play button.
  await page.keyboard.press('Space');
  await page.waitForFunction(() => !document.getElementById('audioPlayer').paused);
  await page.waitForTimeout(300);
  assert.equal((await audioState(page)).paused, false);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.getElementById('audioPlayer').paused);
  await page.waitForTimeout(300);
  assert.equal((await audioState(page)).paused, true);

  await setTime(page, 20);
  for (const [key, expected] of [['ArrowRight', 25], ['ArrowLeft', 20], ['Shift+ArrowRight', 30], ['Shift+ArrowLeft', 20],
    ['ArrowLeft', 15]]) {
    await page.keyboard.press(key);
    await waitForTime(page, expected);
  }
  // On the seek bar the arrows skip too, rather than move the bar a tenth of a second.
  await page.focus('#playerSeek');
  await page.keyboard.press('ArrowRight');
  await waitForTime(page, 20);

  // A text field keeps its keys: the space is typed, the arrows move the caret.
  await page.$eval('#phone', (input) => input.focus());
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(300);
  const state = await audioState(page);
  assert.equal(state.paused, true);
  assert.ok(Math.abs(state.time - 20) < TOLERANCE_S, `position ${state.time}`);
  assert.equal(await page.inputValue('#phone'), ' ');
  await page.$eval('#phone', (input) => { input.value = ''; });

  // The list of shortcuts shows on hover.
  assert.equal(await page.isVisible('#playerKeysTip'), false);
  await page.hover('#playerKeys');
  assert.equal(await page.isVisible('#playerKeysTip'), true);
  assert.deepEqual(await page.$$eval('#playerKeysTip dt', (keys) => keys.map((key) => key.textContent.replace(/\s+/g, ' '))),
    ['Space', '→', '←', 'Shift + →', 'Shift + ←', 'Esc']);
  assert.deepEqual(await page.$$eval('#playerKeysTip dd', (texts) => texts.map((text) => text.textContent)),
    ['پخش / مکث', '۵ ثانیه جلو', '۵ ثانیه عقب', '۱۰ ثانیه جلو', '۱۰ ثانیه عقب', 'بستن']);

  await page.focus('#playerPlay');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#playerOverlay'), false);
  assert.deepEqual(problems, []);
  await context.close();
});

test('"next call" plays the following playable row without closing the player', async () => {
  const { context, page, problems } = await callsPage();
  const marks = [];
  page.on('request', (req) => { if (new URL(req.url()).pathname === '/api/played') marks.push(req.postDataJSON().call_id); });
  const rows = await page.$$eval('#resultsBody tr', (trs) => trs.map((tr) => {
    const button = tr.querySelector('button.play-btn');
    return { callId: button.dataset.callId, enabled: !button.disabled, date: tr.querySelector('td.call-date').textContent,
      time: tr.querySelector('td.call-time').textContent };
  }));
  const first = rows.findIndex((r) => r.enabled);
  const following = rows.findIndex((r, i) => i > first && r.enabled);
  assert.ok(first >= 0 && following > first, 'two playable rows');

  await page.locator('#resultsBody tr').nth(first).locator('button.play-btn').click();
  await page.waitForFunction(() => !document.getElementById('audioPlayer').paused);
  assert.equal(await page.isDisabled('#playerNext'), false);
  await page.click('#playerNext');
  await page.waitForFunction((id) => (document.getElementById('audioPlayer').getAttribute('src') || '').includes(id),
    rows[following].callId);
  assert.equal(await page.isVisible('#playerOverlay'), true);
  await page.waitForFunction(() => !document.getElementById('audioPlayer').paused);
  assert.equal(await page.textContent('#playerDate'), rows[following].date);
  assert.equal(await page.textContent('#playerTime'), rows[following].time);
  for (let i = 0; i < 50 && marks.length < 2; i++) await page.waitForTimeout(100);
  assert.deepEqual(marks, [rows[first].callId, rows[following].callId]);
  // Escape gives the focus to the row now playing.
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.callId), rows[following].callId);

  // The last playable row of the list has no next call (the list ends after its first page).
  await page.route('**/api/latest?page=2&*', (route) => route.fulfill({ json: { calls: [], table: '', has_more: false } }));
  const last = rows.map((r) => r.enabled).lastIndexOf(true);
  await page.locator('#resultsBody tr').nth(last).locator('button.play-btn').click();
  await page.waitForSelector('#playerOverlay:not([hidden])');
  assert.equal(await page.isDisabled('#playerNext'), true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the waveform is drawn from the recording and a click on it seeks; it stays hidden when it cannot be decoded', async () => {
  const handle = await callsPage();
  const { context, page, problems } = handle;
  const { seconds } = await openLongCall(handle);
  await page.waitForSelector('#playerWave:not([hidden])');
  const drawn = await page.$eval('#playerWave', (canvas) => {
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let painted = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) painted++;
    return { painted, width: canvas.width };
  });
  assert.ok(drawn.width > 0 && drawn.painted > drawn.width, `bars painted: ${JSON.stringify(drawn)}`);
  // The time line runs left to right: three quarters across is three quarters in.
  const box = await page.locator('#playerWave').boundingBox();
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
  await waitForTime(page, seconds * 0.75);
  await page.mouse.click(box.x + 1, box.y + box.height / 2);
  await waitForTime(page, 0);
  await page.click('#playerClose');

  // A recording the browser's decoder refuses: the player plays on without a waveform or a message.
  await page.route('**/api/audio/stream?*', (route) => (route.request().resourceType() === 'fetch'
    ? route.fulfill({ status: 200, contentType: 'audio/wav', body: Buffer.from('not audio at all') })
    : route.continue()));
  const waveRead = page.waitForResponse((res) => new URL(res.url()).pathname === '/api/audio/stream' &&
    res.request().resourceType() === 'fetch');
  await openLongCall(handle);
  await waveRead;
  await page.waitForTimeout(500);
  assert.equal(await page.isVisible('#playerWave'), false);
  assert.equal(await page.isVisible('#playerError'), false);
  assert.deepEqual(problems, []);
  await context.close();
});

// The newest calls, page by page, until one lasts three minutes and its recording is there.
async function threeMinuteCall(page) {
  for (let number = 1; number <= LATEST_PAGES; number++) {
    const answer = await page.request.get(`/api/latest?page=${number}&per_page=${LATEST_PER_PAGE}`);
    const { calls, has_more: more } = await answer.json();
    for (const call of calls) {
      if (call.duration_sec === THREE_MINUTES_S && await recordingKind(page, call.call_id, call.table)) return call;
    }
    if (!more) break;
  }
  throw new Error('no call of three minutes with its recording among the newest');
}

test('a three-minute call plays for three minutes, to its end', async () => {
  const { context, page, problems } = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const call = await threeMinuteCall(page);
  await page.goto(`/?call=${encodeURIComponent(call.call_id)}&table=${encodeURIComponent(call.table)}`);
  await page.waitForSelector('#playerOverlay:not([hidden])');
  await page.waitForFunction(() => document.getElementById('audioPlayer').duration > 0);
  assert.equal(await page.$eval('#audioPlayer', (audio) => audio.duration), THREE_MINUTES_S);
  assert.equal(await page.textContent('#playerLength'), '۰۳:۰۰');

  // Its last seconds play through, and it ends at three minutes.
  await setTime(page, THREE_MINUTES_S - 3);
  if ((await audioState(page)).paused) await page.click('#playerPlay');
  await page.waitForFunction(() => document.getElementById('audioPlayer').ended);
  const end = await audioState(page);
  assert.ok(Math.abs(end.time - THREE_MINUTES_S) < TOLERANCE_S, `ended at ${end.time}`);
  assert.equal(await page.textContent('#playerCurrent'), '۰۳:۰۰');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the player in both themes at four widths', async () => {
  const handle = await callsPage();
  const { context, page, problems } = handle;
  await openLongCall(handle);
  await page.waitForSelector('#playerWave:not([hidden])');
  await setTime(page, 12);
  for (const theme of ['light', 'dark']) {
    await page.evaluate((name) => {
      document.documentElement.setAttribute('data-theme', name);
    }, theme);
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: width < 500 ? 844 : 800 });
      await page.waitForTimeout(100);
      await page.mouse.move(0, 0);
      await screenshot(page, `player-${theme}-${width}`);
      if (width === 1366 || width === 390) {
        await page.hover('#playerKeys');
        await screenshot(page, `player-keys-${theme}-${width}`);
      }
      const box = await page.locator('.player-box').boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= width, `the player fits at ${width}`);
      const overflow = await page.$eval('.player-box', (el) => Array.from(el.querySelectorAll('*'))
        .filter((child) => child.offsetParent !== null && child.getBoundingClientRect().right > el.getBoundingClientRect().right + 1)
        .map((child) => child.id || child.className));
      assert.deepEqual(overflow, [], `nothing sticks out at ${width}`);
    }
  }
  assert.deepEqual(problems, []);
  await context.close();
});
