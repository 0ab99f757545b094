// Requests per second and bytes per second with wrk over loopback, for a bounded time.
'use strict';

const childProcess = require('node:child_process');
const path = require('node:path');

const THREADS = 2;
const SCRIPT = path.join(__dirname, 'wrk_report.lua');

// Runs wrk and returns { requests, bytes, seconds, errors, rps, bytesPerSecond }.
function wrk(url, { connections, seconds, headers = {}, range } = {}) {
  const args = ['-t', String(Math.min(THREADS, connections)), '-c', String(connections), '-d', `${seconds}s`,
    '--timeout', '30s', '-s', SCRIPT];
  for (const [name, value] of Object.entries(headers)) args.push('-H', `${name}: ${value}`);
  args.push(url);
  const env = { ...process.env };
  if (range) {
    env.BENCH_RANGE_FILE_SIZE = String(range.fileSize);
    env.BENCH_RANGE_LENGTH = String(range.length);
  }
  const out = childProcess.execFileSync('wrk', args, { env, maxBuffer: 1 << 20 }).toString();
  const line = out.split('\n').find((l) => l.startsWith('BENCH_RESULT '));
  if (!line) throw new Error(`wrk printed no result:\n${out}`);
  const result = JSON.parse(line.slice('BENCH_RESULT '.length));
  const secs = result.duration_us / 1e6;
  if (result.errors > 0) throw new Error(`wrk ${url}: ${result.errors} failed requests of ${result.requests}`);
  return { ...result, seconds: secs, rps: result.requests / secs, bytesPerSecond: result.bytes / secs };
}

module.exports = { wrk };
