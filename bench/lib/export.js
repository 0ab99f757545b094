// Export figures: the whole result of a search of about 100 000 calls, and of one ten times
// smaller, exported as CSV by the server (time, and the server's peak resident memory over the
// export against its resident memory before it), beside the sqlite3 shell writing the same calls
// as CSV from the search's statement (one row per call, deduplicated and ordered as the search
// does, without the Jalali dates and Persian names the server adds). The peak must not grow with
// the number of calls.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { json } = require('./http');
const { rss, peakRss, resetPeakRss } = require('./processes');

const TABLE_PATTERN = /^OfflineCallInfo[a-zA-Z0-9_]*$/;
const QUOTE = 34;
const LINE_FEED = 10;

function digits(day) {
  return day.replace(/-/g, '');
}

function addDays(day, delta) {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + delta);
  return date.toISOString().slice(0, 10);
}

async function countOf(url, cookie, filters) {
  const answer = await json(`${url}/api/search`, {
    method: 'POST', headers: { Cookie: cookie }, body: { ...filters, count_only: true },
  });
  return answer.total;
}

// The days up to `lastDay` (whole days back) whose calls first reach `target`.
async function searchOfAbout(url, cookie, lastDay, target) {
  for (let days = 1; days <= 400; days++) {
    const filters = { date_from: addDays(lastDay, 1 - days), date_to: lastDay };
    const total = await countOf(url, cookie, filters);
    if (total >= target) return { filters, total };
  }
  throw new Error(`no range of days up to ${lastDay} holds ${target} calls`);
}

// A part of one day (from midnight, hour by hour) whose calls first reach `target`.
async function partOfDay(url, cookie, day, target) {
  for (let hours = 1; hours <= 24; hours++) {
    const to = hours === 24 ? '23:59' : `${String(hours - 1).padStart(2, '0')}:59`;
    const filters = { date_from: day, date_to: day, from: '00:00', to };
    const total = await countOf(url, cookie, filters);
    if (total >= target) return { filters, total };
  }
  throw new Error(`${day} holds fewer than ${target} calls`);
}

// Counts CSV records: line feeds outside quoted fields.
function recordCounter() {
  let inQuotes = false;
  let records = 0;
  return {
    add(chunk) {
      for (let i = 0; i < chunk.length; i++) {
        if (chunk[i] === QUOTE) inQuotes = !inQuotes;
        else if (chunk[i] === LINE_FEED && !inQuotes) records += 1;
      }
    },
    get records() { return records; },
  };
}

// One export read to its end and thrown away as it comes: time, bytes, data rows.
function exportOnce(url, cookie, filters) {
  return new Promise((resolve, reject) => {
    const payload = Buffer.from(JSON.stringify(filters));
    const start = process.hrtime.bigint();
    const req = http.request(`${url}/api/search/export`, {
      method: 'POST',
      agent: new http.Agent({ keepAlive: false }),
      headers: { Cookie: cookie, 'Content-Type': 'application/json', 'Content-Length': payload.length },
    }, (res) => {
      const counter = recordCounter();
      let bytes = 0;
      res.on('data', (chunk) => {
        bytes += chunk.length;
        counter.add(chunk);
      });
      res.on('end', () => {
        const ms = Number(process.hrtime.bigint() - start) / 1e6;
        if (res.statusCode !== 200) reject(new Error(`export: ${res.statusCode}`));
        else resolve({ ms, bytes, rows: counter.records - 1 });
      });
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(payload);
  });
}

// The search's statement for a range of stored starts, in SQLite's own dialect: every call
// table's call row, one row per call (start, dialled and calling number; the row of the table
// whose name sorts first kept), newest first.
function referenceStatement(tables, fromStart, toStart, fromTime, toTime) {
  let where = `WHERE GregorianStartSaveDateTime >= ${fromStart} AND GregorianStartSaveDateTime <= ${toStart}`;
  if (fromTime !== undefined) {
    where += ` AND CAST(substr(CAST(GregorianStartSaveDateTime AS TEXT), 9, 6) AS INTEGER) BETWEEN ${fromTime} AND ${toTime}`;
  }
  const union = tables.map((table) => `SELECT '${table}' AS tbl, GregorianStartSaveDateTime AS StartKey, ` +
    'Duration AS DurationSec, IFNULL(CallNumbers, \'\') AS DialedNumber, IFNULL(CallerID, \'\') AS CallerID, ' +
    'IFNULL(CallType, \'\') AS CallType, CardID, ChannelID, CallID, IFNULL(Played, 0) AS Played, ' +
    `IFNULL(PhoneBookName, '') AS PhoneBookName FROM [${table}] ${where}`).join(' UNION ALL ');
  return `WITH Combined AS (${union}), Deduped AS (SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.StartKey, ` +
    'c.DialedNumber, c.CallerID ORDER BY c.tbl, c.CallID) AS rn FROM Combined c) ' +
    'SELECT tbl, StartKey, DurationSec, DialedNumber, CallerID, CallType, CardID, ChannelID, CallID, Played, ' +
    'PhoneBookName FROM Deduped WHERE rn = 1 ORDER BY StartKey DESC, DialedNumber DESC, CallerID DESC;';
}

function callTables(dbFile) {
  const out = childProcess.execFileSync('sqlite3', [dbFile,
    "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"]).toString();
  return out.split('\n').map((name) => name.trim()).filter((name) => TABLE_PATTERN.test(name));
}

// The sqlite3 shell writing the rows as CSV into a file; time and rows.
function referenceRun(dbFile, tables, filters, scratch) {
  const from = `${digits(filters.date_from)}000000`;
  const to = `${digits(filters.date_to)}235959`;
  const times = filters.from !== undefined
    ? [`${filters.from.replace(':', '')}00`, `${filters.to.replace(':', '')}59`] : [];
  const sql = referenceStatement(tables, from, to, ...times);
  const out = path.join(scratch, 'reference.csv');
  const start = process.hrtime.bigint();
  const fd = fs.openSync(out, 'w');
  try {
    childProcess.execFileSync('sqlite3', ['-csv', '-header', dbFile, sql], { stdio: ['ignore', fd, 'inherit'] });
  } finally {
    fs.closeSync(fd);
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const counter = recordCounter();
  counter.add(fs.readFileSync(out));
  fs.rmSync(out, { force: true });
  return { ms, rows: counter.records - 1 };
}

async function measureOne({ url, cookie, pid, dbFile, tables, search, scratch, log }) {
  log(`export: the sqlite3 shell over ${JSON.stringify(search.filters)}`);
  const reference = referenceRun(dbFile, tables, search.filters, scratch);
  log(`export: the server over ${JSON.stringify(search.filters)} (${search.total} calls)`);
  // One untimed run warms the file cache as the reference's run did.
  await exportOnce(url, cookie, search.filters);
  const before = rss(pid);
  resetPeakRss(pid);
  const server = await exportOnce(url, cookie, search.filters);
  const peak = peakRss(pid);
  return { total: search.total, reference, server, before, peak };
}

async function measureExport({ url, cookie, pid, dbFile, lastDay, scratch, log }) {
  const tables = callTables(dbFile);
  log('export: choosing searches of about 100 000 and 10 000 calls');
  const large = await searchOfAbout(url, cookie, lastDay, 100000);
  const small = await partOfDay(url, cookie, lastDay, large.total / 10);
  const args = { url, cookie, pid, dbFile, tables, scratch, log };
  return {
    large: await measureOne({ ...args, search: large }),
    small: await measureOne({ ...args, search: small }),
  };
}

module.exports = { measureExport };
