// Child processes of the bench: free loopback ports, waiting for the first answer, and memory
// figures read from /proc.
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const http = require('node:http');

const POLL_MS = 5;
const CLOCK_TICKS = 100;  // USER_HZ, what /proc/<pid>/stat counts in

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

function answers(url) {
  return new Promise((resolve) => {
    const req = http.get(url, { agent: false }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode > 0));
    });
    req.on('error', () => resolve(false));
  });
}

// Milliseconds from `startedAt` (process.hrtime.bigint()) until `url` answers at all.
async function firstAnswer(url, startedAt, timeoutMs, child) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await answers(url)) return Number(process.hrtime.bigint() - startedAt) / 1e6;
    if (child && child.exitCode !== null) throw new Error(`${url}: the process ended with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error(`${url}: no answer within ${timeoutMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

function statusField(pid, field) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const match = text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  if (!match) throw new Error(`/proc/${pid}/status has no ${field}`);
  return Number(match[1]) * 1024;
}

// The process and its descendants (nginx's workers).
function family(pid) {
  const pids = [pid];
  for (let i = 0; i < pids.length; i++) {
    for (const task of fs.readdirSync(`/proc/${pids[i]}/task`)) {
      let children = '';
      try {
        children = fs.readFileSync(`/proc/${pids[i]}/task/${task}/children`, 'utf8');
      } catch {
        continue;
      }
      for (const child of children.trim().split(/\s+/).filter(Boolean)) pids.push(Number(child));
    }
  }
  return pids;
}

// Resident bytes now (VmRSS) or at their peak since the last reset (VmHWM), summed over the
// process and its descendants.
function rss(pid) {
  return family(pid).reduce((sum, p) => sum + statusField(p, 'VmRSS'), 0);
}
function peakRss(pid) {
  return family(pid).reduce((sum, p) => sum + statusField(p, 'VmHWM'), 0);
}

// Processor time (user and system) the process has used so far, in milliseconds.
function cpuMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  // Fields after the command name, which may hold spaces: utime and stime are the 12th and 13th.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 1000 / CLOCK_TICKS;
}

// Starts the peak over (writing 5 to clear_refs sets VmHWM back to VmRSS).
function resetPeakRss(pid) {
  for (const p of family(pid)) fs.writeFileSync(`/proc/${p}/clear_refs`, '5');
}

function stop(child) {
  return new Promise((resolve) => {
    if (!child || child.exitCode !== null || child.signalCode !== null) {
      resolve();
      return;
    }
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

module.exports = { freePort, firstAnswer, rss, peakRss, resetPeakRss, cpuMs, stop };
