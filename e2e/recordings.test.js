// Recordings in the browser on the demo data: a call's recording plays in Chromium's audio
// element, seeks to its middle over byte ranges, gets its played mark, and downloads; a call
// whose file is missing has its play button turned off by the availability check; curl, outside
// the browser, gets the byte ranges of a recording.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { ACCOUNTS, useStack, screenshot } = require('./harness');
const { toneWav } = require('./wav');

const NO_AUDIO_TITLE = 'بدون فایل صوتی';
const PLAY_AUDIO_TITLE = 'پخش صدا';
// How close to the slider's value the position must be after the seek, in seconds.
const SEEK_TOLERANCE_S = 0.5;
// The played recording is replaced by a long one on a slow line (bytes per second): its middle is
// far beyond what has arrived when the seek asks for it, so the audio element asks the server for
// a range starting there instead of waiting (a short recording would arrive whole at once).
const LONG_RECORDING_S = 600;
const SAMPLE_RATE = 8000;
const SLOW_LINE_BYTES_PER_S = 64 * 1024;

const stack = useStack();

function isStream(res) {
  return new URL(res.url()).pathname === '/api/audio/stream';
}

// Signs in, opens the calls page and waits for the availability answer of the first batch.
async function callsPageChecked() {
  const handle = await stack.signedInPage(ACCOUNTS.admin, { path: null });
  const checked = handle.page.waitForResponse(
    (res) => new URL(res.url()).pathname === '/api/audio/check' && res.request().method() === 'POST');
  await handle.page.goto('/');
  const answer = await checked;
  assert.equal(answer.status(), 200);
  handle.available = (await answer.json()).available;
  return handle;
}

// The file the server found for a call, from its log line, where the demo's shares lie.
function recordingFile(dir, callId) {
  const log = fs.readFileSync(path.join(dir, 'Log', 'VakorWebServer', 'VakorWebServer.log'), 'utf8');
  const line = log.split('\n').find((l) => l.includes(`RESOLVE_PATH_RESULT | CallID: ${callId} |`) && l.endsWith('Exists: true'));
  assert.ok(line, `the log names the recording of ${callId}`);
  const windowsPath = /\| Path: (.*) \| Exists: true$/.exec(line)[1];
  assert.ok(windowsPath.startsWith('\\\\'), windowsPath);
  return path.join(dir, 'shares', ...windowsPath.slice(2).split('\\'));
}

// Puts new content at a recording's path without touching the calls that share its file: the
// demo links one file to many calls.
function replaceFile(file, content) {
  fs.rmSync(file);
  fs.writeFileSync(file, content);
}

function keyOf(button) {
  return `${button.callId}|${button.table}`;
}

async function playButtons(page) {
  return page.$$eval('#resultsBody button.play-btn', (buttons) => buttons.map((b) => ({
    callId: b.dataset.callId,
    table: b.dataset.table,
    disabled: b.disabled,
    title: b.title,
    played: !!b.closest('tr').querySelector('.played-mark'),
  })));
}

function playButton(page, button) {
  return page.locator(`#resultsBody button.play-btn[data-call-id="${button.callId}"][data-table="${button.table}"]`);
}

test('a demo recording plays, seeks to its middle over a 206 answer, and gets its played mark', async () => {
  const { context, page, problems, available } = await callsPageChecked();
  const streamAnswers = [];
  page.on('response', (res) => {
    if (isStream(res)) streamAnswers.push({ status: res.status(), range: res.request().headers().range, contentRange: res.headers()['content-range'] });
  });

  const buttons = await playButtons(page);
  const target = buttons.find((b) => available[keyOf(b)] === true && !b.played && !b.disabled);
  assert.ok(target, 'the newest calls hold an unplayed call with a recording');

  const file = recordingFile(stack.stack.dir, target.callId);
  replaceFile(file, toneWav(LONG_RECORDING_S, SAMPLE_RATE));

  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency: 0, downloadThroughput: SLOW_LINE_BYTES_PER_S, uploadThroughput: -1 });

  await playButton(page, target).click();
  await page.waitForSelector('#playerOverlay:not([hidden])');
  await page.waitForFunction(() => {
    const audio = document.getElementById('audioPlayer');
    return audio.duration > 0 && !audio.paused && audio.currentTime > 0;
  });

  const duration = await page.$eval('#audioPlayer', (audio) => audio.duration);
  assert.equal(Math.round(duration), LONG_RECORDING_S);
  const middle = duration / 2;
  await page.$eval('#audioPlayer', (audio) => audio.pause());
  await page.locator('#playerSeek').fill(String(middle));
  await page.waitForFunction(({ at, tolerance }) => {
    const audio = document.getElementById('audioPlayer');
    return !audio.seeking && Math.abs(audio.currentTime - at) < tolerance;
  }, { at: middle, tolerance: SEEK_TOLERANCE_S });

  // A seek while paused only moves the position; the play button goes on from the middle.
  await page.waitForTimeout(300);
  assert.equal(await page.$eval('#audioPlayer', (audio) => audio.paused), true, 'the seek started playback');
  await page.click('#playerPlay');
  await page.waitForFunction((at) => {
    const audio = document.getElementById('audioPlayer');
    return (!audio.paused && audio.currentTime >= at) || audio.ended;
  }, middle);

  await playButton(page, target).locator('xpath=ancestor::tr').locator('.played-mark').waitFor();
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  // Every answer was a byte range, and the seek fetched one that starts past the beginning.
  const answers = JSON.stringify(streamAnswers);
  assert.ok(streamAnswers.length > 0 && streamAnswers.every((a) => a.status === 206), answers);
  assert.ok(streamAnswers.every((a) => /^bytes \d+-\d+\/\d+$/.test(a.contentRange)), answers);
  const fromMiddle = streamAnswers.filter((a) => Number(/^bytes (\d+)-/.exec(a.contentRange)[1]) > 0);
  assert.ok(fromMiddle.length > 0, `a range from the middle was served: ${answers}`);

  // The server holds the mark too.
  const latest = await (await page.request.get('/api/latest?page=1&per_page=100')).json();
  const call = latest.calls.find((c) => c.call_id === target.callId && c.table === target.table);
  assert.equal(call && call.played, true);

  // The download link serves the same recording whole.
  const href = await page.getAttribute('#playerDownload', 'href');
  const download = await page.request.get(href);
  assert.equal(download.status(), 200);
  assert.equal(download.headers()['content-type'], 'audio/wav');
  assert.match(download.headers()['content-disposition'], /^inline; filename=".+\.WAV"$/);
  const bytes = await download.body();
  assert.equal(String(bytes.length), download.headers()['content-length']);
  // Every byte, across the server's chunks, is the file's.
  const stored = fs.readFileSync(file);
  assert.equal(bytes.length, stored.length);
  assert.ok(bytes.equals(stored), `the download differs from the file from byte ${bytes.findIndex((b, i) => b !== stored[i])}`);

  await screenshot(page, 'recordings-player');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a call whose recording is missing has its play button turned off after the check', async () => {
  const { context, page, problems, available } = await callsPageChecked();
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#resultsBody button.play-btn'))
    .some((b) => b.title === 'بدون فایل صوتی' || b.title === 'پخش صدا'));
  const buttons = await playButtons(page);
  const missing = buttons.filter((b) => available[keyOf(b)] === false);
  const found = buttons.filter((b) => available[keyOf(b)] === true);
  assert.ok(missing.length > 0, 'the newest demo calls include one without a recording');
  assert.ok(found.length > 0);
  for (const button of missing) {
    assert.equal(button.disabled, true, keyOf(button));
    assert.equal(button.title, NO_AUDIO_TITLE, keyOf(button));
  }
  for (const button of found) {
    assert.equal(button.disabled, false, keyOf(button));
    assert.equal(button.title, PLAY_AUDIO_TITLE, keyOf(button));
  }

  // Its stream is refused the same way.
  const res = await page.request.get(`/api/audio/stream?call_id=${encodeURIComponent(missing[0].callId)}&table=${encodeURIComponent(missing[0].table)}`);
  assert.equal(res.status(), 404);
  assert.ok(['file not found on server', 'file path not resolved'].includes((await res.json()).error));
  assert.deepEqual(problems, []);
  await context.close();
});

// The byte ranges of a recording as a client outside the browser asks for them: curl, with the
// session cookie of a sign-in made by curl too.
test('curl gets the byte ranges of a 1000-byte and of an empty recording', async () => {
  const { context, page, available } = await callsPageChecked();
  const found = (await playButtons(page)).filter((b) => available[keyOf(b)] === true);
  assert.ok(found.length > 1, 'the newest demo calls include recordings');
  const target = found[found.length - 1];
  const file = recordingFile(stack.stack.dir, target.callId);
  const content = Buffer.alloc(1000);
  for (let i = 0; i < content.length; i++) content[i] = i % 251;
  replaceFile(file, content);

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-curl-'));
  const jar = path.join(work, 'cookies');
  const bodyFile = path.join(work, 'body');
  const base = stack.baseURL;
  execFileSync('curl', ['-sf', '-c', jar, '-H', 'Content-Type: application/json',
    '-d', JSON.stringify({ username: ACCOUNTS.admin.user, password: ACCOUNTS.admin.password }), `${base}/api/login`]);
  const url = `${base}/api/audio/stream?call_id=${encodeURIComponent(target.callId)}&table=${encodeURIComponent(target.table)}`;
  function curl(range) {
    const args = ['-s', '-b', jar, '-o', bodyFile, '-D', '-'];
    if (range) args.push('-H', `Range: ${range}`);
    const head = execFileSync('curl', [...args, url], { encoding: 'latin1' });
    const [statusLine, ...lines] = head.trim().split('\r\n');
    const headers = {};
    for (const line of lines) {
      const at = line.indexOf(':');
      headers[line.slice(0, at).toLowerCase()] = line.slice(at + 1).trim();
    }
    return { status: Number(statusLine.split(' ')[1]), headers, body: fs.readFileSync(bodyFile) };
  }

  const whole = curl('');
  assert.equal(whole.status, 200);
  assert.equal(whole.headers['accept-ranges'], 'bytes');
  assert.equal(whole.headers['content-length'], '1000');
  assert.deepEqual(whole.body, content);

  const served = [
    ['bytes=0-', 0, 999], ['bytes=100-199', 100, 199], ['bytes=900-5000', 900, 999],
    ['bytes=-100', 900, 999], ['bytes=-5000', 0, 999], ['bytes=0-1,5-9', 0, 1],
  ];
  for (const [range, start, end] of served) {
    const answer = curl(range);
    assert.equal(answer.status, 206, range);
    assert.equal(answer.headers['content-range'], `bytes ${start}-${end}/1000`, range);
    assert.equal(answer.headers['content-length'], String(end - start + 1), range);
    assert.deepEqual(answer.body, content.subarray(start, end + 1), range);
  }
  for (const range of ['bytes=1000-', 'bytes=200-100', 'bytes=-0', 'items=0-10', 'bytes=abc']) {
    const answer = curl(range);
    assert.equal(answer.status, 416, range);
    assert.equal(answer.headers['content-range'], 'bytes */1000', range);
    assert.deepEqual(JSON.parse(answer.body.toString()), { error: 'range not satisfiable' }, range);
  }

  replaceFile(file, '');
  const emptyRange = curl('bytes=0-');
  assert.equal(emptyRange.status, 416);
  assert.equal(emptyRange.headers['content-range'], 'bytes */0');
  const empty = curl('');
  assert.equal(empty.status, 200);
  assert.equal(empty.body.length, 0);

  fs.rmSync(work, { recursive: true, force: true });
  await context.close();
});
