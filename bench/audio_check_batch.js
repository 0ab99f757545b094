#!/usr/bin/env node
// Measures POST /api/audio/check with 200 calls: cold (calls never checked before, so every
// recording is looked up in the database and on the share) and warm (the same calls again, all
// answered from the location cache). The reference, measured in the same run, is the round trip
// of an availability check that resolves nothing (GET /api/audio/check without parameters), so
// the ratios say what the resolution itself costs on top of HTTP, the session and JSON.
//
//   node bench/audio_check_batch.js                       # its own demo installation and server
//   node bench/audio_check_batch.js --url http://127.0.0.1:5000   # a running demo (scripts/demo)
//
// Its own installation needs VAKOR_SERVER_BIN and VAKOR_DEMO_BIN (default: build/server/
// VakorWebServer and build/db/vakor-demo). Prints one line per measurement and the ratios.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const BATCH_SIZE = 200;
const COLD_ROUNDS = 5;        // each on 200 calls not checked before
const WARM_ROUNDS = 50;       // the first cold set again and again
const REFERENCE_ROUNDS = 200;
const DEMO_CALLS = 20000;
const LATEST_PAGE_SIZE = 500;
const DEMO_SEED = 3;
const READY_TIMEOUT_MS = 30000;
const USER = { username: 'admin', password: 'admin' };
const ROOT = path.resolve(__dirname, '..');

function argValue(name) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function startOwnServer() {
  const serverBin = path.resolve(process.env.VAKOR_SERVER_BIN || path.join(ROOT, 'build/app/VakorWebServer'));
  const demoBin = path.resolve(process.env.VAKOR_DEMO_BIN || path.join(ROOT, 'build/db/vakor-demo'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-bench-'));
  childProcess.execFileSync(demoBin, ['--out', dir, '--calls', String(DEMO_CALLS), '--seed', String(DEMO_SEED)]);
  const program = path.join(dir, 'VakorWebServer');
  fs.symlinkSync(serverBin, program);
  const port = await freePort();
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !key.startsWith('VAKOR_')));
  const server = childProcess.spawn(program, ['-port', String(port)], { cwd: dir, env, stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + READY_TIMEOUT_MS;
  for (;;) {
    try {
      if ((await fetch(`${url}/login`)).ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error('the server did not start');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const stop = () => {
    server.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { url, stop };
}

async function login(url) {
  const res = await fetch(`${url}/api/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(USER),
  });
  if (!res.ok) throw new Error(`login: ${res.status} ${await res.text()}`);
  return res.headers.getSetCookie().map((cookie) => cookie.split(';')[0]).join('; ');
}

// Distinct (call id, table) items of the newest calls of the last call table, the list the calls
// page opens with, BATCH_SIZE per set; like the page, calls of no duration are left out.
async function callSets(url, cookie, sets) {
  const wanted = BATCH_SIZE * sets;
  const items = [];
  for (let page = 1; items.length < wanted; page++) {
    const res = await fetch(`${url}/api/latest?page=${page}&per_page=${LATEST_PAGE_SIZE}`, { headers: { Cookie: cookie } });
    if (!res.ok) throw new Error(`latest: ${res.status} ${await res.text()}`);
    const body = await res.json();
    for (const call of body.calls) {
      if (call.duration_sec > 0) items.push({ call_id: call.call_id, table: call.table });
    }
    if (!body.has_more && items.length < wanted) throw new Error(`only ${items.length} calls with a duration in ${body.table}`);
  }
  return Array.from({ length: sets }, (_, i) => items.slice(i * BATCH_SIZE, (i + 1) * BATCH_SIZE));
}

async function timed(fn) {
  const start = process.hrtime.bigint();
  const result = await fn();
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, result };
}

async function batch(url, cookie, items) {
  const res = await fetch(`${url}/api/audio/check`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Cookie: cookie },
    body: JSON.stringify({ items }),
  });
  if (!res.ok) throw new Error(`batch: ${res.status}`);
  const body = await res.json();
  return Object.values(body.available).filter(Boolean).length;
}

async function reference(url, cookie) {
  const res = await fetch(`${url}/api/audio/check`, { headers: { Cookie: cookie } });
  await res.text();
}

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const pick = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: pick(0.5), p90: pick(0.9), min: sorted[0], max: sorted[sorted.length - 1] };
}

function line(name, s) {
  const f = (v) => v.toFixed(2).padStart(8);
  console.log(`${name.padEnd(34)} median ${f(s.median)} ms  p90 ${f(s.p90)} ms  min ${f(s.min)} ms  max ${f(s.max)} ms`);
}

async function main() {
  const given = argValue('--url');
  const own = given ? null : await startOwnServer();
  const url = given || own.url;
  try {
    const cookie = await login(url);
    const sets = await callSets(url, cookie, COLD_ROUNDS);

    const referenceMs = [];
    for (let i = 0; i < REFERENCE_ROUNDS; i++) referenceMs.push((await timed(() => reference(url, cookie))).ms);

    const coldMs = [];
    let playable = 0;
    for (const items of sets) {
      const { ms, result } = await timed(() => batch(url, cookie, items));
      coldMs.push(ms);
      playable += result;
    }
    // Misses live 15 s in the cache: refresh them so every warm round is answered from it.
    await batch(url, cookie, sets[0]);
    const warmMs = [];
    for (let i = 0; i < WARM_ROUNDS; i++) warmMs.push((await timed(() => batch(url, cookie, sets[0]))).ms);

    const ref = stats(referenceMs);
    const cold = stats(coldMs);
    const warm = stats(warmMs);
    console.log(`server ${url}; ${BATCH_SIZE} calls per batch, ${playable} of ${BATCH_SIZE * COLD_ROUNDS} playable`);
    line(`reference (check, nothing resolved)`, ref);
    line(`cold batch x${COLD_ROUNDS}`, cold);
    line(`warm batch x${WARM_ROUNDS}`, warm);
    console.log(`cold / reference ${(cold.median / ref.median).toFixed(1)}x; warm / reference ${(warm.median / ref.median).toFixed(1)}x; ` +
      `warm per call ${(warm.median / BATCH_SIZE * 1000).toFixed(1)} us`);
  } finally {
    if (own) own.stop();
  }
}

main().catch((err) => {
  console.error(err.message);
  process.exit(1);
});
