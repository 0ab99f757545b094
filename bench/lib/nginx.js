// The reference server for bytes on the wire: nginx, as an unprivileged foreground process with
// its own configuration in a temporary directory, serving copies of what the server answered.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { freePort, firstAnswer } = require('./processes');

const READY_TIMEOUT_MS = 10000;
const NGINX_BIN = '/usr/sbin/nginx';
const UNPRIVILEGED_USER = 'nobody';

function config(dir, port) {
  return `worker_processes auto;
daemon off;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  client_body_temp_path ${dir}/tmp/body;
  proxy_temp_path ${dir}/tmp/proxy;
  fastcgi_temp_path ${dir}/tmp/fastcgi;
  uwsgi_temp_path ${dir}/tmp/uwsgi;
  scgi_temp_path ${dir}/tmp/scgi;
  types {
    application/json json;
    text/javascript js;
    text/css css;
    audio/wav wav;
    audio/mpeg mp3;
  }
  server {
    listen 127.0.0.1:${port};
    root ${dir}/www;
  }
}
`;
}

function unprivilegedIds() {
  if (process.getuid() !== 0) return {};
  const uid = Number(childProcess.execFileSync('id', ['-u', UNPRIVILEGED_USER]).toString().trim());
  const gid = Number(childProcess.execFileSync('id', ['-g', UNPRIVILEGED_USER]).toString().trim());
  return { uid, gid };
}

// A hard link where the file system allows one (the 100 MB recording), a copy otherwise.
function place(source, target) {
  fs.mkdirSync(path.dirname(target), { recursive: true });
  try {
    fs.linkSync(source, target);
  } catch {
    fs.copyFileSync(source, target);
  }
  fs.chmodSync(target, 0o644);
}

// files: { 'name.json': absolute path of the bytes to serve, ... }
async function startNginx(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-bench-nginx-'));
  for (const sub of ['www', 'tmp']) fs.mkdirSync(path.join(dir, sub));
  for (const [name, source] of Object.entries(files)) place(source, path.join(dir, 'www', name));
  const port = await freePort();
  fs.writeFileSync(path.join(dir, 'nginx.conf'), config(dir, port));
  const ids = unprivilegedIds();
  for (const entry of fs.readdirSync(dir, { recursive: true })) {
    if (ids.uid !== undefined) fs.chownSync(path.join(dir, entry), ids.uid, ids.gid);
  }
  if (ids.uid !== undefined) fs.chownSync(dir, ids.uid, ids.gid);
  fs.chmodSync(dir, 0o755);
  const startedAt = process.hrtime.bigint();
  const child = childProcess.spawn(NGINX_BIN, ['-p', dir, '-e', `${dir}/error.log`, '-c', `${dir}/nginx.conf`], {
    stdio: ['ignore', 'ignore', 'inherit'],
    ...ids,
  });
  const url = `http://127.0.0.1:${port}`;
  const startMs = await firstAnswer(`${url}/`, startedAt, READY_TIMEOUT_MS, child);
  const cleanup = () => fs.rmSync(dir, { recursive: true, force: true });
  return { child, url, startMs, cleanup };
}

module.exports = { startNginx };
