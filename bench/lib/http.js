// A small HTTP/1.1 client over one kept-alive connection, without the time limits of fetch: a
// search over millions of calls may take minutes before the statement is faster.
'use strict';

const http = require('node:http');

const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

// A kept connection that the server closed while this process was busy (a reference statement
// runs synchronously for minutes) fails on its next use; the request is then sent again once on a
// new connection.
function request(url, options = {}) {
  return requestOnce(url, options).catch((err) => {
    if (!err.reusedSocket || !['ECONNRESET', 'EPIPE'].includes(err.code)) throw err;
    return requestOnce(url, options);
  });
}

function requestOnce(url, { method = 'GET', headers = {}, body, via = agent } = {}) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? undefined : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
    const allHeaders = { ...headers };
    if (payload) {
      allHeaders['Content-Type'] = allHeaders['Content-Type'] || 'application/json';
      allHeaders['Content-Length'] = payload.length;
    }
    const req = http.request(url, { method, headers: allHeaders, agent: via }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('error', (err) => {
      err.reusedSocket = req.reusedSocket;
      reject(err);
    });
    if (payload) req.write(payload);
    req.end();
  });
}

async function json(url, options) {
  const res = await request(url, options);
  if (res.status !== 200) throw new Error(`${options?.method || 'GET'} ${url}: ${res.status} ${res.body.toString().slice(0, 200)}`);
  return JSON.parse(res.body.toString());
}

// Milliseconds of one request, the answer read whole.
async function timed(url, options) {
  const start = process.hrtime.bigint();
  const res = await request(url, options);
  const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  if (res.status !== 200) throw new Error(`${url}: ${res.status} ${res.body.toString().slice(0, 200)}`);
  return { ms: elapsed, res };
}

// A connection of its own, for a request that runs while others are sent on the shared one.
function ownConnection() {
  return new http.Agent({ keepAlive: false, maxSockets: 1 });
}

module.exports = { request, json, timed, ownConnection };
