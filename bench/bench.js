#!/usr/bin/env node
// The benchmark driver behind bench/run: starts the server over a prepared demo installation,
// takes every figure together with its reference measured in the same run, and prints the table.
//
//   node bench/bench.js --build DIR --install DIR [--cc-install DIR] [--only callcenter|dashboard|maintenance|export]
//
// --cc-install names the installation of the call-center figures (a million messages); with
// --only callcenter they are the only figures taken, with --only dashboard the dashboard's, with
// --only maintenance the reset's, with --only export the export's.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, login, api } = require('./lib/server');
const { startNginx } = require('./lib/nginx');
const { wrk } = require('./lib/wrk');
const { searchCases, measureSearch } = require('./lib/search');
const { dashboardCases, measureDashboard } = require('./lib/dashboard');
const { ccCases, measureCallCenter } = require('./lib/callcenter');
const { measureReset } = require('./lib/maintenance');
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
const ONE_DAY = process.env.BENCH_ONE_DAY || '2025-06-15';
// The data's last day: the dashboard's server runs with its clock there.
const LAST_DAY = process.env.BENCH_TODAY || '2025-06-30';
const LAST_DAY_CLOCK = `${LAST_DAY} 12:00:00`;
// The yearly call table the maintenance figure resets (3.2 million of the 10 million calls).
const RESET_TABLE = process.env.BENCH_RESET_TABLE || 'OfflineCallInfo_1402';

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
    const latestRoute = '/api/latest?page=1&per_page=100';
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
      const note = `total ${r.total}${r.same ? '' : ` (DIFFERENT: statement ${r.referenceTotal})`}; first run ${s.ms(r.firstMs)}`;
      add(item.name, s.latency(r.server), s.latency(r.reference), 'specified statement on SQLite', s.ratio(r.server.median, r.reference.median), note);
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
