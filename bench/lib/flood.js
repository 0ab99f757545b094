// The /api/latest figure under a flood of wrong logins: the route's median over one connection,
// asked one request after another, first on a quiet server and then while wrk floods the login
// route over many connections.
'use strict';

const childProcess = require('node:child_process');
const path = require('node:path');
const { timed } = require('./http');
const s = require('./stats');

const FLOOD_SCRIPT = path.join(__dirname, 'wrk_flood.lua');
const RAMP_MS = 1000;  // the flood reaches full strength before the route is timed

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Times the route for `ms` milliseconds, one request at a time.
async function timeRoute(url, cookie, ms) {
  const samples = [];
  const end = Date.now() + ms;
  while (Date.now() < end) samples.push((await timed(url, { headers: { Cookie: cookie } })).ms);
  return s.summary(samples);
}

// Starts wrk flooding POST /api/login; resolves with its result once it has run `seconds`.
function startFlood(baseUrl, connections, seconds) {
  const args = ['-t', '2', '-c', String(connections), '-d', `${seconds}s`, '--timeout', '30s', '-s', FLOOD_SCRIPT,
    `${baseUrl}/api/login`];
  const child = childProcess.spawn('wrk', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', () => {
      const line = out.split('\n').find((l) => l.startsWith('BENCH_RESULT '));
      if (!line) return reject(new Error(`wrk flood printed no result:\n${out}`));
      const result = JSON.parse(line.slice('BENCH_RESULT '.length));
      resolve({ ...result, rps: result.requests / (result.duration_us / 1e6) });
    });
  });
}

// { quiet, flooded: latency summaries of the route, flood: wrk's result (logins per second) }
async function measureUnderFlood({ url, route, cookie, connections, seconds }) {
  const quiet = await timeRoute(`${url}${route}`, cookie, seconds * 1000);
  const flood = startFlood(url, connections, seconds + RAMP_MS / 1000 + 1);
  await sleep(RAMP_MS);
  const flooded = await timeRoute(`${url}${route}`, cookie, seconds * 1000);
  return { quiet, flooded, flood: await flood };
}

module.exports = { measureUnderFlood };
