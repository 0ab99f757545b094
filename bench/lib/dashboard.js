// Dashboard figures: the server's answer time for a week, a month, a year and the five-year
// maximum of statistics, and for the drop alerts, beside the time of the statements the
// statistics are defined by (each call counted once), run directly on the same SQLite file by
// vakor-dashboard-bench. Each figure also checks that both gave the same answer, every list of it.
//
// The server runs with its clock at the data's last day (through faketime), so that its newest
// day and its alert windows fall on the data, as they do at a recording site. The ranges are
// asked for in this order, so each one's first request reads only the days not kept yet: that
// time is reported apart.
'use strict';

const childProcess = require('node:child_process');
const { timed } = require('./http');
const { summary } = require('./stats');
const { cpuMs } = require('./processes');

const MIN_RUNS = 3;
const MAX_RUNS = 20;

function isoDaysBefore(day, days) {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() - days);
  return date.toISOString().slice(0, 10);
}

function dashboardCases(today) {
  const route = (from, to) => `/api/dashboard?from=${from}&to=${to}`;
  return [
    { name: 'dashboard: a week', route: route(isoDaysBefore(today, 6), today), args: ['--from', isoDaysBefore(today, 6), '--to', today] },
    { name: 'dashboard: a month', route: route(isoDaysBefore(today, 29), today), args: ['--from', isoDaysBefore(today, 29), '--to', today] },
    { name: 'dashboard: a year', route: route(isoDaysBefore(today, 364), today), args: ['--from', isoDaysBefore(today, 364), '--to', today] },
    { name: 'dashboard: five years (the maximum)', route: route(isoDaysBefore(today, 1830), today), args: ['--from', isoDaysBefore(today, 1830), '--to', today] },
    { name: 'dashboard: drop alerts', route: '/api/dashboard/alerts', args: ['--alerts', today] },
  ];
}

// As many runs as fit the budget after the first; none more when the first took longer than it.
function runsFor(firstMs, budgetMs) {
  if (firstMs > budgetMs) return 0;
  return Math.max(MIN_RUNS, Math.min(MAX_RUNS, Math.floor(budgetMs / Math.max(firstMs, 1))));
}

function reference(benchBin, dbFile, item, runs) {
  const args = ['--db', dbFile, ...item.args, '--runs', String(runs)];
  return JSON.parse(childProcess.execFileSync(benchBin, args, { maxBuffer: 1 << 26 }).toString());
}

async function serverRun(url, cookie, item) {
  const { ms, res } = await timed(`${url}${item.route}`, { headers: { Cookie: cookie } });
  if (res.status !== 200) throw new Error(`${item.route}: ${res.status} ${res.body.toString()}`);
  return { ms, answer: JSON.parse(res.body.toString()) };
}

async function measureDashboard({ url, cookie, serverPid, benchBin, dbFile, item, budgetMs, log }) {
  log(`${item.name}: server`);
  const first = await serverRun(url, cookie, item);
  const serverMs = [];
  let last = first;
  // The server's processor time per answer: on a shared machine the answer times also hold the
  // waits for a processor, this does not.
  const cpuBefore = cpuMs(serverPid);
  for (let i = Math.max(MIN_RUNS, runsFor(first.ms, budgetMs)); i > 0; i--) {
    last = await serverRun(url, cookie, item);
    serverMs.push(last.ms);
  }
  const serverCpu = (cpuMs(serverPid) - cpuBefore) / serverMs.length;

  log(`${item.name}: reference statements`);
  const firstRef = reference(benchBin, dbFile, item, 1);
  const refMs = [...firstRef.ms];
  const more = runsFor(firstRef.ms[0], budgetMs);
  if (more > 0) refMs.push(...reference(benchBin, dbFile, item, more).ms);
  return {
    firstMs: first.ms,
    server: summary(serverMs),
    serverCpu,
    reference: summary(refMs),
    same: JSON.stringify(last.answer) === JSON.stringify(firstRef.answer),
    calls: last.answer.summary ? last.answer.summary.total_calls : undefined,
    alerts: last.answer.alerts ? last.answer.alerts.length : undefined,
  };
}

module.exports = { dashboardCases, measureDashboard };
