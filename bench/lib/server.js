// The server under test: started from a demo installation on a free loopback port, with the
// time to its first answer, and signed in as the demo's administrator.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { json, request } = require('./http');
const { freePort, firstAnswer } = require('./processes');

const READY_TIMEOUT_MS = 60000;
const DEMO_USER = { username: 'admin', password: 'admin' };

// The faketime library (Debian's libfaketime, installed by bench/setup), preloaded into the server
// itself rather than run through the faketime command, which would stand between the bench and
// the server's process.
const FAKETIME_LIBRARY = '/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1';

// With `clock` ("YYYY-MM-DD HH:MM:SS") the server's clock starts there; with `sqlTimeoutS` its
// statements are given that long (VAKOR_SQL_TIMEOUT) instead of the installation's limit.
async function startServer(serverBin, installDir, { clock, sqlTimeoutS } = {}) {
  const program = path.join(installDir, 'VakorWebServer');
  fs.rmSync(program, { force: true });
  fs.symlinkSync(path.resolve(serverBin), program);
  const port = await freePort();
  // The installation's own configuration only: no override from the caller's environment.
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !key.startsWith('VAKOR_')));
  const startedAt = process.hrtime.bigint();
  if (clock) Object.assign(env, { LD_PRELOAD: FAKETIME_LIBRARY, FAKETIME: `@${clock}` });
  if (sqlTimeoutS) env.VAKOR_SQL_TIMEOUT = String(sqlTimeoutS);
  const child = childProcess.spawn(program, ['-port', String(port)], { cwd: installDir, env, stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}`;
  const startMs = await firstAnswer(`${url}/login`, startedAt, READY_TIMEOUT_MS, child);
  return { child, url, startMs };
}

async function login(url) {
  const res = await request(`${url}/api/login`, { method: 'POST', body: DEMO_USER });
  if (res.status !== 200) throw new Error(`login: ${res.status} ${res.body.toString()}`);
  const cookies = [].concat(res.headers['set-cookie'] || []).map((cookie) => cookie.split(';')[0]);
  const session = cookies.find((cookie) => cookie.startsWith('vakorSession='));
  if (!session) throw new Error('login: no vakorSession cookie');
  return session;
}

async function api(url, cookie, route, body) {
  const options = { headers: { Cookie: cookie } };
  if (body !== undefined) Object.assign(options, { method: 'POST', body });
  return json(`${url}${route}`, options);
}

module.exports = { startServer, login, api };
