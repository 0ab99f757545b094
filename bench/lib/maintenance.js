// The maintenance figure: a reset action over a yearly call table of millions of rows, timed
// beside the same UPDATE run directly on the file by the sqlite3 shell, and the p95 of a search
// while the reset runs beside its p95 without it. The action chosen ("fax": every row's IsFax
// set to NULL) writes a column no other figure reads, and writes every row on every run.
'use strict';

const childProcess = require('node:child_process');
const { request, timed, ownConnection } = require('./http');
const { summary } = require('./stats');

const ACTION = 'fax';
const STATEMENT = (table) => `UPDATE [${table}] SET IsFax = NULL`;
const QUIET_RUNS = 30;

function searchBody(oneDay) {
  return { date_from: oneDay, date_to: oneDay, page: 1, per_page: 100 };
}

async function searchMs(url, cookie, oneDay) {
  const { ms } = await timed(`${url}/api/search`, { method: 'POST', headers: { Cookie: cookie }, body: searchBody(oneDay) });
  return ms;
}

function tableRows(dbFile, table) {
  return Number(childProcess.execFileSync('sqlite3', [dbFile, `SELECT COUNT(*) FROM [${table}]`]).toString().trim());
}

// The UPDATE alone, through the sqlite3 shell, while no server has the file open for writing.
function directUpdateMs(dbFile, table) {
  const start = process.hrtime.bigint();
  childProcess.execFileSync('sqlite3', [dbFile, 'PRAGMA busy_timeout = 60000;', STATEMENT(table)]);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function measureReset({ url, cookie, dbFile, table, oneDay, log }) {
  const rows = tableRows(dbFile, table);
  log(`maintenance: the same UPDATE on ${table} (${rows} rows) through the sqlite3 shell`);
  const referenceMs = directUpdateMs(dbFile, table);

  log('maintenance: searches without a reset');
  await searchMs(url, cookie, oneDay);
  const quiet = [];
  for (let i = 0; i < QUIET_RUNS; i++) quiet.push(await searchMs(url, cookie, oneDay));

  log(`maintenance: reset "${ACTION}" over ${table}, searching meanwhile`);
  const started = process.hrtime.bigint();
  let resetMs;
  let answer;
  const reset = request(`${url}/api/settings/dbadmin/reprocess`, {
    method: 'POST', headers: { Cookie: cookie }, via: ownConnection(),
    body: { action: ACTION, table, confirm: true },
  }).then((res) => {
    resetMs = Number(process.hrtime.bigint() - started) / 1e6;
    answer = JSON.parse(res.body.toString());
    if (res.status !== 200 || !answer.ok) throw new Error(`reset: ${res.status} ${res.body.toString().slice(0, 200)}`);
  });
  const during = [];
  let failed;
  reset.catch((err) => { failed = err; });
  while (resetMs === undefined && !failed) during.push(await searchMs(url, cookie, oneDay));
  await reset;
  return { rows, affected: answer.affected, resetMs, referenceMs, quiet: summary(quiet), during: summary(during) };
}

module.exports = { measureReset };
