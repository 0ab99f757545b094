// Call-center figures: the server's answer time for the listing's first page sorted by date, a
// search by a phone fragment and the count route, beside the statements the pages are defined by
// (the page statement over the whole union of the message tables, then the count statement; or
// the per-table counts), run directly on the same SQLite file by vakor-cc-bench. Each figure also
// checks that both gave the same messages and total.
'use strict';

const childProcess = require('node:child_process');
const { timed } = require('./http');
const { measurePaired } = require('./search');
const { cpuMs } = require('./processes');
const { quantile } = require('./stats');

const median = (samples) => quantile(samples, 0.5);

const PER_PAGE = 50;

function ccCases() {
  return [
    { name: 'call center: first page of 50, by date', route: `/api/callcenter/messages?page=1&per_page=${PER_PAGE}`,
      reference: ['--listing'] },
    { name: 'call center: phone fragment "4567"', route: '/api/callcenter/messages/search',
      body: { phone: '4567', page: 1, per_page: PER_PAGE }, reference: ['--search', JSON.stringify({ phone: '4567' })] },
    { name: 'call center: count', route: '/api/callcenter/messages/count', reference: ['--count'] },
  ];
}

function reference(benchBin, dbFile, item, runs) {
  const args = ['--db', dbFile, ...item.reference, '--runs', String(runs), '--per-page', String(PER_PAGE)];
  return JSON.parse(childProcess.execFileSync(benchBin, args, { maxBuffer: 1 << 24 }).toString());
}

async function serverRun(url, cookie, item) {
  const options = { headers: { Cookie: cookie } };
  if (item.body) Object.assign(options, { method: 'POST', body: item.body });
  const { ms, res } = await timed(`${url}${item.route}`, options);
  const answer = JSON.parse(res.body.toString());
  const ids = (answer.messages || []).map((m) => `${m.message_id}|${m.start_date}|${m.start_time}|${m.co}`);
  return { ms, total: typeof answer.count === 'number' ? answer.count : answer.total, ids };
}

// Besides the times, the processor time per answer of the server and per run of the statements:
// on a shared machine the times also hold the waits for a processor, these do not.
async function measureCallCenter({ url, cookie, serverPid, benchBin, dbFile, item, budgetMs, log }) {
  const { last, ref, server, reference: referenceMs, serverCpu } = await measurePaired({
    name: item.name,
    referenceRuns: (runs) => reference(benchBin, dbFile, item, runs),
    serverRun: () => serverRun(url, cookie, item),
    budgetMs,
    log,
    serverCpuMs: () => cpuMs(serverPid),
  });
  return {
    server,
    reference: referenceMs,
    serverCpu,
    referenceCpu: median(ref.cpu_ms),
    total: last.total,
    referenceTotal: ref.total,
    same: last.total === ref.total && JSON.stringify(last.ids) === JSON.stringify(ref.ids),
  };
}

module.exports = { ccCases, measureCallCenter };
