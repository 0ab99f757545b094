// Call search figures: the server's answer time for the first page of 100 (and the count-only
// form) beside the time of the statement the search specifies, run directly on the same SQLite
// file by vakor-search-bench. Each figure also checks that both gave the same calls and total.
// The search's first run is reported apart: it is the one that counts the total. The server is
// asked as the calls page asks: rows first, the total after them when it is not kept.
'use strict';

const childProcess = require('node:child_process');
const { timed } = require('./http');
const { summary } = require('./stats');

const PER_PAGE = 100;
const MIN_RUNS = 3;
const MAX_RUNS = 20;

// The one day searched lies in the newest weeks, where calls are stored twice.
function searchCases(oneDay) {
  return [
    { name: 'search: no filter, by date', filters: {} },
    { name: 'search: phone fragment "4567"', filters: { phone: '4567' } },
    { name: `search: one day (${oneDay})`, filters: { date_from: oneDay, date_to: oneDay } },
    { name: 'search: 60-300 s, by duration', filters: { min_duration: '60', max_duration: '300', sort_by: 'duration' } },
    { name: 'count_only: no filter', filters: {}, countOnly: true },
  ];
}

// How many timed runs fit the budget, after one untimed run that warms the caches. A statement
// slower than the whole budget is timed once more only: at ten million calls one run of the
// specified statement takes minutes.
function runsFor(warmupMs, budgetMs) {
  if (warmupMs > budgetMs) return 1;
  return Math.max(MIN_RUNS, Math.min(MAX_RUNS, Math.floor(budgetMs / Math.max(warmupMs, 1))));
}

function reference(benchBin, dbFile, item, runs) {
  const args = ['--db', dbFile, '--filters', JSON.stringify(item.filters), '--runs', String(runs),
    '--per-page', String(PER_PAGE)];
  if (item.countOnly) args.push('--count');
  const out = childProcess.execFileSync(benchBin, args, { maxBuffer: 1 << 24 }).toString();
  return JSON.parse(out);
}

// A search as the calls page asks it: its rows first, and when the answer leaves the total
// pending, the count-only search after it. Gives the time to the rows (ms), the time to the total
// (totalMs), the total and the calls.
async function searchAsThePage(url, cookie, filters) {
  const post = (body) => timed(`${url}/api/search`, { method: 'POST', headers: { Cookie: cookie }, body });
  const { ms, res } = await post({ ...filters, page: 1, per_page: PER_PAGE, defer_total: true });
  const answer = JSON.parse(res.body.toString());
  const ids = (answer.calls || []).map((call) => `${call.call_id}|${call.table}`);
  if (answer.total_pending !== true) return { ms, totalMs: ms, total: answer.total, ids };
  const counted = await post({ ...filters, count_only: true });
  return { ms, totalMs: ms + counted.ms, total: JSON.parse(counted.res.body.toString()).total, ids };
}

async function serverRun(url, cookie, item) {
  if (!item.countOnly) return searchAsThePage(url, cookie, item.filters);
  const body = { ...item.filters, count_only: true };
  const { ms, res } = await timed(`${url}/api/search`, { method: 'POST', headers: { Cookie: cookie }, body });
  const answer = JSON.parse(res.body.toString());
  return { ms, totalMs: ms, total: answer.total, ids: [] };
}

// Times the reference (a program run `runs` times, giving {ms, total, ids}) and the server (one
// request a run, giving {ms, total, ids}), each after one untimed warm-up, as many runs as fit
// the budget. Gives the warm-up and the last runs of both, and with `serverCpuMs` (the server's
// processor time so far) the server's processor time per timed run.
async function measurePaired({ name, referenceRuns, serverRun, budgetMs, log, serverCpuMs }) {
  log(`${name}: reference statement`);
  const warmRef = referenceRuns(1);
  // BENCH_REFERENCE_ONCE=1: a statement slower than the whole budget counts its first run alone.
  const once = process.env.BENCH_REFERENCE_ONCE === '1' && warmRef.ms[0] > budgetMs;
  const ref = once ? warmRef : referenceRuns(runsFor(warmRef.ms[0], budgetMs));

  log(`${name}: server`);
  const warm = await serverRun();
  const serverMs = [];
  let last = warm;
  const cpuBefore = serverCpuMs ? serverCpuMs() : 0;
  for (let i = runsFor(warm.ms, budgetMs); i > 0; i--) {
    last = await serverRun();
    serverMs.push(last.ms);
  }
  const serverCpu = serverCpuMs ? (serverCpuMs() - cpuBefore) / serverMs.length : undefined;
  return { warm, last, ref, server: summary(serverMs), reference: summary(ref.ms), serverCpu };
}

async function measureSearch({ url, cookie, benchBin, dbFile, item, budgetMs, log }) {
  const { warm, last, ref, server, reference: referenceMs } = await measurePaired({
    name: item.name,
    referenceRuns: (runs) => reference(benchBin, dbFile, item, runs),
    serverRun: () => serverRun(url, cookie, item),
    budgetMs,
    log,
  });
  const sameTotal = last.total === ref.total;
  const sameCalls = item.countOnly || JSON.stringify(last.ids) === JSON.stringify(ref.ids);
  return {
    // The server's first run counts the total afresh; later runs of the same search reuse it.
    firstMs: warm.ms,
    firstTotalMs: warm.totalMs,
    server,
    reference: referenceMs,
    total: last.total,
    referenceTotal: ref.total,
    same: sameTotal && sameCalls,
  };
}

module.exports = { searchCases, measureSearch, measurePaired, searchAsThePage, PER_PAGE };
