#!/usr/bin/env node
// The benchmark driver behind bench/run: starts the server over a prepared demo installation,
// takes every figure together with its reference measured in the same run, and prints the table.
//
//   node bench/bench.js --build DIR --install DIR [--cc-install DIR]
//                       [--only callcenter|dashboard|maintenance|search|export|http] [--before SERVER_BIN]
//
// --cc-install names the installation of the call-center figures (a million messages); with
// --only callcenter they are the only figures taken, with --only dashboard the dashboard's, with
// --only maintenance the reset's, with --only search the search's, with --only export the
// export's, with --only http the server core's (/api/latest, the same under a flood of wrong
// logins, a static file). --before names an earlier build of the server whose core figures are
// taken in the same run, for the notes.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, login, api } = require('./lib/server');
const { startNginx } = require('./lib/nginx');
const { wrk } = require('./lib/wrk');
const { searchCases, measureSearch, searchAsThePage } = require('./lib/search');
const { dashboardCases, measureDashboard } = require('./lib/dashboard');
const { ccCases, measureCallCenter } = require('./lib/callcenter');
const { measureReset } = require('./lib/maintenance');
const { measureUnderFlood } = require('./lib/flood');
const { request } = require('./lib/http');
const { measureExport } = require('./lib/export');
const { prepareRecording } = require('./lib/recording');
const { rss, peakRss, resetPeakRss, stop } = require('./lib/processes');
const { describeMachine, loadAverage } = require('./lib/machine');
const s = require('./lib/stats');

const STARTS = 3;                 // start-up is measured over this many starts of each server
const IDLE_SETTLE_MS = 1000;      // quiet time before the idle RSS is read
const WRK_SECONDS = Number(process.env.BENCH_WRK_SECONDS || 10);
const SEARCH_BUDGET_MS = Number(process.env.BENCH_SEARCH_BUDGET_S || 30) * 1000;
const SMALL_CONNECTIONS = 32;     // /api/latest and the static file
const STREAM_CONNECTIONS = 50;
const RANGE_CONNECTIONS = 16;
const RANGE_BYTES = 64 * 1024;
const STATIC_ROUTE = '/static/js/app.js';
const LATEST_ROUTE = '/api/latest?page=1&per_page=100';
const ONE_DAY = process.env.BENCH_ONE_DAY || '2025-06-15';
// The data's last day: the dashboard's server runs with its clock there.
const LAST_DAY = process.env.BENCH_TODAY || '2025-06-30';
const LAST_DAY_CLOCK = `${LAST_DAY} 12:00:00`;
// The yearly call table the maintenance figure resets (3.2 million of the 10 million calls).
const RESET_TABLE = process.env.BENCH_RESET_TABLE || 'OfflineCallInfo_1402';
// The search figures' first search comes this long after the server was started.
const FIRST_MINUTE_MS = 60000;

function argValue(name) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
}

function log(message) {
  process.stderr.write(`bench: ${message}\n`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts a server STARTS times; keeps the last one running. Gives the median start time and
// the idle RSS of the kept one.
async function startMeasured(start) {
  const times = [];
  let running;
  for (let i = 0; i < STARTS; i++) {
    if (running) {
      await stop(running.child);
      if (running.cleanup) running.cleanup();
    }
    running = await start();
    times.push(running.startMs);
  }
  await sleep(IDLE_SETTLE_MS);
  return { running, start: s.summary(times), idleRss: rss(running.child.pid) };
}

// The search figures alone, on a server of their own: the first search a minute after start (the
// server counts the search without filters in the background meanwhile), every search case beside
// its statement, and the first search on a server started afresh, which waits for that count.
// Stops a server, killing it when it has not ended within STOP_GRACE_MS: a server asked to stop
// while its worker counts finishes that count first.
const STOP_GRACE_MS = 10000;
async function stopWithin(child) {
  const timer = setTimeout(() => child.kill('SIGKILL'), STOP_GRACE_MS);
  await stop(child);
  clearTimeout(timer);
}

// The note of a search figure: its total, whether the statement agreed, and its first run.
function searchNote(r) {
  return `total ${r.total}${r.same ? '' : ` (DIFFERENT: statement ${r.referenceTotal})`}; ` +
    `first run ${s.ms(r.firstMs)}, its total after ${s.ms(r.firstTotalMs)}`;
}

async function searchFigures(serverBin, searchBin, installDir, add) {
  const dbFile = path.join(installDir, 'vakor-demo.db');
  const first = searchCases(ONE_DAY)[0];
  const firstSearch = async (srv) => {
    const cookie = await login(srv.url);
    return { ...(await searchAsThePage(srv.url, cookie, first.filters)), cookie };
  };
  // BENCH_SEARCH_CASES ("no filter,duration"): only the cases whose names hold one of the words;
  // the first searches after start come with the case without a filter.
  const wanted = (process.env.BENCH_SEARCH_CASES || '').split(',').filter(Boolean);
  const cases = searchCases(ONE_DAY).filter((c) => !wanted.length || wanted.some((w) => c.name.includes(w)));
  const withFirst = cases.some((c) => c.name === first.name);
  log('starting the server for the search figures; the first search a minute after start');
  // BENCH_SQL_TIMEOUT_S: on a machine so busy that a first count outlasts the installation's
  // statement limit, the search figures' servers are given longer.
  const options = { sqlTimeoutS: Number(process.env.BENCH_SQL_TIMEOUT_S || 0) || undefined };
  const srv = await startServer(serverBin, installDir, options);
  const results = [];
  try {
    let minute;
    if (withFirst) {
      await sleep(Math.max(0, FIRST_MINUTE_MS - srv.startMs));
      minute = await firstSearch(srv);
    } else {
      minute = { cookie: await login(srv.url) };
    }
    for (const item of cases) {
      const r = await measureSearch({ url: srv.url, cookie: minute.cookie, benchBin: searchBin, dbFile, item,
        budgetMs: SEARCH_BUDGET_MS, log });
      results.push({ item, r });
    }
    if (withFirst) {
      const ref = results[0].r.reference;
      add('first search a minute after start, no filter', s.ms(minute.ms), s.latency(ref),
        'specified statement on SQLite', s.ratio(minute.ms, ref.median),
        `total ${minute.total}, known after ${s.ms(minute.totalMs)}`);
    }
  } finally {
    await stopWithin(srv.child);
  }
  const addCases = () => {
    for (const { item, r } of results) {
      add(item.name, s.latency(r.server), s.latency(r.reference), 'specified statement on SQLite',
        s.ratio(r.server.median, r.reference.median), searchNote(r));
    }
  };
  if (!withFirst) {
    addCases();
    return;
  }
  log('a server started afresh: its first search at once');
  const fresh = await startServer(serverBin, installDir, options);
  try {
    const atStart = await firstSearch(fresh);
    const ref = results[0].r.reference;
    add('first search at start, no filter', s.ms(atStart.ms), s.latency(ref), 'specified statement on SQLite',
      s.ratio(atStart.ms, ref.median),
      `total ${atStart.total}, known after ${s.ms(atStart.totalMs)}; asked ${s.ms(fresh.startMs)} after start`);
  } finally {
    await stopWithin(fresh.child);
  }
  addCases();
}

// The call-center figures, on a server of their own over the installation of messages.
async function callCenterFigures(serverBin, ccBin, ccDir, add) {
  log('starting the server over the call-center data');
  const srv = await startServer(serverBin, ccDir);
  try {
    const cookie = await login(srv.url);
    for (const item of ccCases()) {
      const r = await measureCallCenter({ url: srv.url, cookie, serverPid: srv.child.pid, benchBin: ccBin,
        dbFile: path.join(ccDir, 'vakor-demo.db'), item, budgetMs: SEARCH_BUDGET_MS, log });
      const note = `total ${r.total}${r.same ? ', same messages' : ` (DIFFERENT: statements ${r.referenceTotal})`}; ` +
        `processor time ${s.ms(r.serverCpu)} beside ${s.ms(r.referenceCpu)}`;
      add(item.name, s.latency(r.server), s.latency(r.reference), 'specified statements on SQLite',
        s.ratio(r.server.median, r.reference.median), note);
    }
  } finally {
    await stop(srv.child);
  }
}

// The dashboard figures, on a server of their own started afresh, its clock on the data's last day.
async function dashboardFigures(serverBin, dashboardBin, installDir, add) {
  log('starting the server for the dashboard');
  const dash = await startServer(serverBin, installDir, { clock: LAST_DAY_CLOCK });
  try {
    const cookie = await login(dash.url);
    for (const item of dashboardCases(LAST_DAY)) {
      const r = await measureDashboard({ url: dash.url, cookie, serverPid: dash.child.pid, benchBin: dashboardBin,
        dbFile: path.join(installDir, 'vakor-demo.db'), item, budgetMs: SEARCH_BUDGET_MS, log });
      const figures = r.calls !== undefined ? `${r.calls} calls` : `${r.alerts} alerts`;
      const note = `${figures}, ${r.same ? 'same answer' : 'DIFFERENT answer'}; first request ${s.ms(r.firstMs)}; ` +
        `processor time ${s.ms(r.serverCpu)} an answer`;
      add(item.name, s.latency(r.server), s.latency(r.reference), 'its statements on SQLite, each call once',
        s.ratio(r.server.median, r.reference.median), note);
    }
  } finally {
    await stop(dash.child);
  }
}

// The maintenance figures, on a server of their own: a reset over a yearly table, and a search
// while it runs.
async function maintenanceFigures(serverBin, installDir, add) {
  log('starting the server for the maintenance figures');
  const srv = await startServer(serverBin, installDir);
  try {
    const cookie = await login(srv.url);
    const r = await measureReset({ url: srv.url, cookie, dbFile: path.join(installDir, 'vakor-demo.db'),
      table: RESET_TABLE, oneDay: ONE_DAY, log });
    add(`maintenance: reset "fax" over ${RESET_TABLE}`, s.ms(r.resetMs), s.ms(r.referenceMs),
      'the same UPDATE, sqlite3 shell', s.ratio(r.resetMs, r.referenceMs), `${r.rows} rows, ${r.affected} changed`);
    add(`search: one day (${ONE_DAY}) during the reset`, s.latency(r.during), s.latency(r.quiet),
      'the same search without a reset', s.ratio(r.during.p95, r.quiet.p95), 'ratio of the p95s');
  } finally {
    await stop(srv.child);
  }
}

// The server's core figures of one build: /api/latest and the static file at 32 connections,
// and /api/latest's median alone and while 32 connections flood wrong logins.
async function coreFigures(serverBin, installDir) {
  const srv = await startServer(serverBin, installDir);
  try {
    const cookie = await login(srv.url);
    const headers = { Cookie: cookie };
    const latest = wrk(`${srv.url}${LATEST_ROUTE}`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS, headers });
    const staticFile = wrk(`${srv.url}${STATIC_ROUTE}`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS });
    const flood = await measureUnderFlood({ url: srv.url, route: LATEST_ROUTE, cookie, connections: SMALL_CONNECTIONS,
      seconds: WRK_SECONDS });
    return { latest, staticFile, flood, latestBytes: await api(srv.url, cookie, LATEST_ROUTE),
      staticBytes: (await request(`${srv.url}${STATIC_ROUTE}`)).body };
  } finally {
    await stop(srv.child);
  }
}

// The export figures, on a server of their own: about 100 000 calls and ten times fewer.
async function exportFigures(serverBin, installDir, add) {
  log('starting the server for the export figures');
  const srv = await startServer(serverBin, installDir);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-bench-export-'));
  try {
    const cookie = await login(srv.url);
    const r = await measureExport({ url: srv.url, cookie, pid: srv.child.pid,
      dbFile: path.join(installDir, 'vakor-demo.db'), lastDay: LAST_DAY, scratch, log });
    for (const [size, m] of [['~100 000', r.large], ['~10 000', r.small]]) {
      const same = m.server.rows === m.reference.rows && m.server.rows === m.total;
      add(`export: ${size} calls as CSV`, s.ms(m.server.ms), s.ms(m.reference.ms),
        'the same calls as CSV, sqlite3 shell', s.ratio(m.server.ms, m.reference.ms),
        `${m.server.rows} rows (${same ? 'same count' : `DIFFERENT: reference ${m.reference.rows}, total ${m.total}`}), ` +
        `${s.mib(m.server.bytes)}; server peak RSS ${s.mib(m.peak)}, ${s.mib(m.before)} before`);
    }
    add('export: peak RSS, ~100 000 against ~10 000 calls', s.mib(r.large.peak), s.mib(r.small.peak),
      'the same export of ten times fewer calls', s.ratio(r.large.peak, r.small.peak), 'memory must not grow with the count');
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
    await stop(srv.child);
  }
}

// The rows of the server's core: each beside its reference, today's build (--before) in the notes.
async function httpFigures(serverBin, latestBin, installDir, beforeBin, add) {
  let before;
  if (beforeBin) {
    log(`the core figures of the earlier build ${beforeBin}`);
    before = await coreFigures(beforeBin, installDir);
  }
  log('the core figures of this build');
  const now = await coreFigures(serverBin, installDir);

  log('the /api/latest statement straight on the file');
  const out = childProcess.execFileSync(latestBin, ['--db', path.join(installDir, 'vakor-demo.db'),
    '--threads', String(SMALL_CONNECTIONS), '--seconds', String(WRK_SECONDS)]).toString();
  const statement = JSON.parse(out);
  const statementRps = statement.requests / statement.seconds;

  log('nginx with the same bytes');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-bench-'));
  fs.writeFileSync(path.join(scratch, 'latest.json'), JSON.stringify(now.latestBytes));
  fs.writeFileSync(path.join(scratch, 'app.js'), now.staticBytes);
  const ngx = await startNginx({ 'latest.json': path.join(scratch, 'latest.json'), 'app.js': path.join(scratch, 'app.js') });
  let latestNginx;
  let staticNginx;
  try {
    latestNginx = wrk(`${ngx.url}/latest.json`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS });
    staticNginx = wrk(`${ngx.url}/app.js`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS });
  } finally {
    await stop(ngx.child);
    ngx.cleanup();
    fs.rmSync(scratch, { recursive: true, force: true });
  }

  const rps = (r) => s.rate(r.rps, 'req/s');
  const earlier = (text) => (before ? `; before: ${text}` : '');
  add('/api/latest, page of 100', rps(now.latest), s.rate(statementRps, 'req/s'),
    `the same statement on SQLite, ${SMALL_CONNECTIONS} threads`, s.ratio(now.latest.rps, statementRps),
    `${SMALL_CONNECTIONS} connections; nginx, same bytes: ${rps(latestNginx)} (${s.ratio(now.latest.rps, latestNginx.rps)})` +
    earlier(before && `${rps(before.latest)}, now ${s.ratio(now.latest.rps, before.latest.rps)} that`));
  const floodNote = (r) => `${s.rate(r.flood.rps, 'logins/s')} refused`;
  add(`/api/latest median, ${SMALL_CONNECTIONS} connections flooding wrong logins`, s.latency(now.flood.flooded),
    s.latency(now.flood.quiet), 'the same route without the flood', s.ratio(now.flood.flooded.median, now.flood.quiet.median),
    `one request at a time; ${floodNote(now.flood)}` +
    earlier(before && `${s.ms(before.flood.flooded.median)} beside ${s.ms(before.flood.quiet.median)} ` +
      `(${s.ratio(before.flood.flooded.median, before.flood.quiet.median)}), ${floodNote(before.flood)}`));
  add(`static file (${STATIC_ROUTE}, ${(now.staticBytes.length / 1024).toFixed(0)} KiB)`, rps(now.staticFile), rps(staticNginx),
    'nginx, same bytes', s.ratio(now.staticFile.rps, staticNginx.rps),
    `${SMALL_CONNECTIONS} connections` +
    earlier(before && `${rps(before.staticFile)} (${s.ratio(before.staticFile.rps, staticNginx.rps)} nginx)`));
}

function printTable(rows, installDir, serverBin, loadBefore, began) {
  const machine = describeMachine();
  const calls = process.env.BENCH_CALLS ? ` (${process.env.BENCH_CALLS} calls)` : '';
  console.log(`Machine: ${machine.cpus} CPUs (${machine.model}), ${machine.memory} memory, Linux ${machine.kernel}`);
  console.log(`Data: ${installDir}${calls}, server ${serverBin}`);
  console.log(`Load average before ${loadBefore}, after ${loadAverage()}; ${((Date.now() - began) / 60000).toFixed(1)} minutes`);
  console.log('');
  console.log('| Figure | Server | Reference | Reference is | Ratio | Note |');
  console.log('|---|---|---|---|---|---|');
  for (const r of rows) console.log(`| ${r.figure} | ${r.server} | ${r.reference} | ${r.referenceIs} | ${r.ratio} | ${r.note} |`);
  console.log('');
  console.log('Ratio: server / reference. For times and memory lower is better; for req/s and MiB/s higher is better.');
}

function batchFigures(url) {
  const script = path.join(__dirname, 'audio_check_batch.js');
  const out = childProcess.execFileSync('node', [script, '--url', url], { maxBuffer: 1 << 20 }).toString();
  const pick = (label) => {
    const line = out.split('\n').find((l) => l.startsWith(label));
    const match = line && line.match(/median\s+([\d.]+) ms\s+p90\s+([\d.]+) ms/);
    if (!match) throw new Error(`audio_check_batch.js printed no "${label}" line:\n${out}`);
    return { median: Number(match[1]), p90: Number(match[2]) };
  };
  return { reference: pick('reference'), cold: pick('cold batch'), warm: pick('warm batch') };
}

async function main() {
  const buildDir = path.resolve(argValue('--build') || 'build');
  const installDir = path.resolve(argValue('--install') || argValue('--cc-install'));
  const ccDir = argValue('--cc-install') ? path.resolve(argValue('--cc-install')) : null;
  const only = argValue('--only');
  const ccBin = path.join(buildDir, 'bench/vakor-cc-bench');
  const serverBin = path.join(buildDir, 'app/VakorWebServer');
  const searchBin = path.join(buildDir, 'bench/vakor-search-bench');
  const dashboardBin = path.join(buildDir, 'bench/vakor-dashboard-bench');
  const dbFile = path.join(installDir, 'vakor-demo.db');
  const rows = [];
  const add = (figure, server, reference, referenceIs, ratio, note = '') =>
    rows.push({ figure, server, reference, referenceIs, ratio, note });
  const loadBefore = loadAverage();
  const began = Date.now();

  if (only === 'callcenter') {
    if (!ccDir) throw new Error('--only callcenter needs --cc-install');
    await callCenterFigures(serverBin, ccBin, ccDir, add);
    printTable(rows, ccDir, serverBin, loadBefore, began);
    return;
  }
  if (only === 'maintenance') {
    await maintenanceFigures(serverBin, installDir, add);
    printTable(rows, installDir, serverBin, loadBefore, began);
    return;
  }
  if (only === 'http') {
    const beforeBin = argValue('--before') ? path.resolve(argValue('--before')) : undefined;
    await httpFigures(serverBin, path.join(buildDir, 'bench/vakor-latest-bench'), installDir, beforeBin, add);
    printTable(rows, installDir, serverBin, loadBefore, began);
    return;
  }
  if (only === 'search') {
    await searchFigures(serverBin, searchBin, installDir, add);
    printTable(rows, installDir, serverBin, loadBefore, began);
    return;
  }
  if (only === 'export') {
    await exportFigures(serverBin, installDir, add);
    printTable(rows, installDir, serverBin, loadBefore, began);
    return;
  }
  if (only === 'dashboard') {
    await dashboardFigures(serverBin, dashboardBin, installDir, add);
    printTable(rows, installDir, serverBin, loadBefore, began);
    return;
  }

  log('starting the server');
  const srv = await startMeasured(() => startServer(serverBin, installDir));
  const { url } = srv.running;
  let ngx;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-bench-'));
  try {
    const cookie = await login(url);
    const headers = { Cookie: cookie };

    log('batch availability check (bench/audio_check_batch.js)');
    const batch = batchFigures(url);

    log('preparing the 100 MB recording');
    const recording = await prepareRecording(url, cookie, installDir);
    const latestRoute = LATEST_ROUTE;
    const latest = await api(url, cookie, latestRoute);
    fs.writeFileSync(path.join(scratch, 'latest.json'), JSON.stringify(latest));
    const staticRes = await require('./lib/http').request(`${url}${STATIC_ROUTE}`);
    fs.writeFileSync(path.join(scratch, 'app.js'), staticRes.body);

    log('starting nginx');
    ngx = await startMeasured(() => startNginx({
      'latest.json': path.join(scratch, 'latest.json'),
      'app.js': path.join(scratch, 'app.js'),
      'recording.wav': recording.file,
    }));
    const nginxUrl = ngx.running.url;

    add('start to first answer', s.latency(srv.start), s.latency(ngx.start), 'nginx start', s.ratio(srv.start.median, ngx.start.median));
    add('idle RSS', s.mib(srv.idleRss), s.mib(ngx.idleRss), 'nginx, master and workers', s.ratio(srv.idleRss, ngx.idleRss));

    const calls = searchCases(ONE_DAY);
    for (const item of calls) {
      const r = await measureSearch({ url, cookie, benchBin: searchBin, dbFile, item, budgetMs: SEARCH_BUDGET_MS, log });
      add(item.name, s.latency(r.server), s.latency(r.reference), 'specified statement on SQLite', s.ratio(r.server.median, r.reference.median), searchNote(r));
    }

    log('/api/latest and a static file');
    const latestServer = wrk(`${url}${latestRoute}`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS, headers });
    const latestNginx = wrk(`${nginxUrl}/latest.json`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS });
    add('/api/latest, page of 100', s.rate(latestServer.rps, 'req/s'), s.rate(latestNginx.rps, 'req/s'), 'nginx, same bytes', s.ratio(latestServer.rps, latestNginx.rps), `${SMALL_CONNECTIONS} connections`);
    const staticServer = wrk(`${url}${STATIC_ROUTE}`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS });
    const staticNginx = wrk(`${nginxUrl}/app.js`, { connections: SMALL_CONNECTIONS, seconds: WRK_SECONDS });
    add(`static file (${STATIC_ROUTE}, ${(staticRes.body.length / 1024).toFixed(0)} KiB)`, s.rate(staticServer.rps, 'req/s'), s.rate(staticNginx.rps, 'req/s'), 'nginx, same bytes', s.ratio(staticServer.rps, staticNginx.rps), `${SMALL_CONNECTIONS} connections`);

    log('streaming the 100 MB recording');
    const mibps = (r) => r.bytesPerSecond / (1024 * 1024);
    const oneServer = wrk(`${url}${recording.route}`, { connections: 1, seconds: WRK_SECONDS, headers });
    const oneNginx = wrk(`${nginxUrl}/recording.wav`, { connections: 1, seconds: WRK_SECONDS });
    add('stream 100 MB, 1 connection', s.rate(mibps(oneServer), 'MiB/s'), s.rate(mibps(oneNginx), 'MiB/s'), 'nginx, same file', s.ratio(mibps(oneServer), mibps(oneNginx)));
    resetPeakRss(srv.running.child.pid);
    resetPeakRss(ngx.running.child.pid);
    const manyServer = wrk(`${url}${recording.route}`, { connections: STREAM_CONNECTIONS, seconds: WRK_SECONDS, headers });
    const serverPeak = peakRss(srv.running.child.pid);
    const manyNginx = wrk(`${nginxUrl}/recording.wav`, { connections: STREAM_CONNECTIONS, seconds: WRK_SECONDS });
    const nginxPeak = peakRss(ngx.running.child.pid);
    add(`stream 100 MB, ${STREAM_CONNECTIONS} at once`, s.rate(mibps(manyServer), 'MiB/s'), s.rate(mibps(manyNginx), 'MiB/s'), 'nginx, same file', s.ratio(mibps(manyServer), mibps(manyNginx)));
    add(`peak RSS, ${STREAM_CONNECTIONS} streams`, s.mib(serverPeak), s.mib(nginxPeak), 'nginx, master and workers', s.ratio(serverPeak, nginxPeak), 'VmHWM, reset before the streams');
    const range = { fileSize: recording.bytes, length: RANGE_BYTES };
    const rangeServer = wrk(`${url}${recording.route}`, { connections: RANGE_CONNECTIONS, seconds: WRK_SECONDS, headers, range });
    const rangeNginx = wrk(`${nginxUrl}/recording.wav`, { connections: RANGE_CONNECTIONS, seconds: WRK_SECONDS, range });
    add('range requests, 64 KiB at random offsets', s.rate(rangeServer.rps, 'req/s'), s.rate(rangeNginx.rps, 'req/s'), 'nginx, same file', s.ratio(rangeServer.rps, rangeNginx.rps), `${RANGE_CONNECTIONS} connections`);

    const p90 = (b) => `${s.ms(b.median)} (p90 ${s.ms(b.p90)})`;
    add('batch check of 200 calls, cold', p90(batch.cold), p90(batch.reference), 'a check that resolves nothing', s.ratio(batch.cold.median, batch.reference.median), '5 batches');
    add('batch check of 200 calls, warm', p90(batch.warm), p90(batch.reference), 'a check that resolves nothing', s.ratio(batch.warm.median, batch.reference.median), '50 batches');
  } finally {
    await stop(srv.running.child);
    if (ngx) {
      await stop(ngx.running.child);
      ngx.running.cleanup();
    }
    fs.rmSync(scratch, { recursive: true, force: true });
  }

  await dashboardFigures(serverBin, dashboardBin, installDir, add);
  await maintenanceFigures(serverBin, installDir, add);
  await exportFigures(serverBin, installDir, add);

  if (ccDir) await callCenterFigures(serverBin, ccBin, ccDir, add);
  printTable(rows, installDir, serverBin, loadBefore, began);
}

main().catch((err) => {
  console.error(`bench: ${err.stack || err.message}`);
  process.exit(1);
});
