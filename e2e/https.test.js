// The server over HTTPS with the demo's self-signed certificate: curl trusts exactly that
// certificate (--cacert) and finds TLS 1.2 or later, Strict-Transport-Security, a Secure session
// cookie that dies with its logout, and a plain-HTTP port that only redirects; Chromium, told to
// trust that one key, signs in through the pages in a secure context.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ACCOUNTS, useStack, login, screenshot, freePort } = require('./harness');

const CERTIFICATE = path.join('Config', 'https-certificate.pem');

function certificateFile(stack) {
  return path.join(stack.dir, CERTIFICATE);
}

// The base64 SHA-256 of the certificate's public key, as Chromium's SPKI list takes it.
function spkiHash(pemFile) {
  const key = new crypto.X509Certificate(fs.readFileSync(pemFile)).publicKey;
  return crypto.createHash('sha256').update(key.export({ type: 'spki', format: 'der' })).digest('base64');
}

const stack = useStack({
  demoArgs: ['--https'],
  caFile: certificateFile,
  env: async (s) => {
    s.redirectPort = await freePort();
    return { VAKOR_HTTP_REDIRECT_PORT: String(s.redirectPort) };
  },
  chromiumArgs: (s) => [`--ignore-certificate-errors-spki-list=${spkiHash(certificateFile(s))}`],
});

// Runs curl; gives its exit code, the status, the headers (lower-case names) and the body.
function curl(args) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-https-'));
  const bodyFile = path.join(work, 'body');
  const run = spawnSync('curl', ['-s', '-S', '--max-time', '20', '-o', bodyFile, '-D', '-', ...args], { encoding: 'latin1' });
  const result = { code: run.status, stderr: run.stderr, status: 0, headers: {}, body: '' };
  if (run.status === 0) {
    const blocks = run.stdout.trim().split('\r\n\r\n');
    const [statusLine, ...lines] = blocks[blocks.length - 1].split('\r\n');
    result.status = Number(statusLine.split(' ')[1]);
    for (const line of lines) {
      const at = line.indexOf(':');
      result.headers[line.slice(0, at).toLowerCase()] = line.slice(at + 1).trim();
    }
    result.body = fs.readFileSync(bodyFile, 'utf8');
  }
  fs.rmSync(work, { recursive: true, force: true });
  return result;
}

function trusted() {
  return ['--cacert', certificateFile(stack.stack)];
}

test('curl trusting the certificate gets the pages over TLS 1.2 or later, and nothing older', () => {
  const page = curl([...trusted(), `${stack.baseURL}/login`]);
  assert.equal(page.code, 0, page.stderr);
  assert.equal(page.status, 200);
  assert.equal(page.headers['strict-transport-security'], 'max-age=31536000');

  for (const version of ['--tlsv1.2', '--tlsv1.3']) {
    const pinned = curl([...trusted(), version, '--tls-max', version.slice(6), `${stack.baseURL}/login`]);
    assert.equal(pinned.code, 0, `${version}: ${pinned.stderr}`);
    assert.equal(pinned.status, 200, version);
  }
  // A client willing to speak TLS 1.1 (its own security level lowered) is refused by the server.
  const old = curl([...trusted(), '--tlsv1.1', '--tls-max', '1.1', '--ciphers', 'DEFAULT@SECLEVEL=0', `${stack.baseURL}/login`]);
  assert.notEqual(old.code, 0, 'a TLS 1.1 handshake succeeded');
  assert.match(old.stderr, /alert protocol version/i, 'the refusal is the server\'s own alert');

  // Without the certificate as its authority, curl refuses the server.
  const untrusted = curl([`${stack.baseURL}/login`]);
  assert.equal(untrusted.code, 60, untrusted.stderr);
});

test('the session cookie is Secure over HTTPS and a copy of it dies with its logout', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-https-jar-'));
  const jar = path.join(work, 'cookies');
  const body = JSON.stringify({ username: ACCOUNTS.operator.user, password: ACCOUNTS.operator.password });
  const signedIn = curl([...trusted(), '-c', jar, '-H', 'Content-Type: application/json', '-d', body, `${stack.baseURL}/api/login`]);
  assert.equal(signedIn.status, 200, signedIn.stderr);
  assert.match(signedIn.headers['set-cookie'], /; Secure$/);
  assert.equal(signedIn.headers['cache-control'], 'no-store');
  const copy = path.join(work, 'copy');
  fs.copyFileSync(jar, copy);

  assert.equal(curl([...trusted(), '-b', copy, `${stack.baseURL}/api/latest`]).status, 200);
  assert.equal(curl([...trusted(), '-b', jar, '-c', jar, '-X', 'POST', `${stack.baseURL}/api/logout`]).status, 200);
  const replayed = curl([...trusted(), '-b', copy, `${stack.baseURL}/api/latest`]);
  assert.equal(replayed.status, 401, 'the copied cookie outlived its logout');
  fs.rmSync(work, { recursive: true, force: true });
});

test('the plain-HTTP port answers only with a redirect to the HTTPS address', () => {
  const plain = `http://127.0.0.1:${stack.stack.redirectPort}`;
  const get = curl([`${plain}/dashboard?from=1`]);
  assert.equal(get.status, 301, get.stderr);
  assert.equal(get.headers.location, `${stack.baseURL}/dashboard?from=1`);
  const post = curl(['-X', 'POST', '-d', '{}', `${plain}/api/login`]);
  assert.equal(post.status, 308);
  assert.equal(post.headers.location, `${stack.baseURL}/api/login`);
  assert.equal(post.headers['set-cookie'], undefined);
  const badHost = curl(['-H', 'Host: bad host', `${plain}/login`]);
  assert.equal(badHost.status, 400);
  // curl following the redirect ends on the HTTPS login page.
  const followed = curl([...trusted(), '-L', `${plain}/login`]);
  assert.equal(followed.status, 200);
});

test('Chromium signs in over HTTPS in a secure context and follows the plain-HTTP redirect', async () => {
  const { context, page, problems } = await stack.newPage();
  const response = await page.goto(`http://127.0.0.1:${stack.stack.redirectPort}/`);
  assert.equal(new URL(page.url()).origin, stack.baseURL, 'the plain address led to the HTTPS one');
  assert.equal(new URL(page.url()).pathname, '/login');
  assert.equal(response.headers()['strict-transport-security'], 'max-age=31536000');

  await login(page, ACCOUNTS.admin.user, ACCOUNTS.admin.password);
  assert.equal(await page.evaluate(() => window.isSecureContext), true);
  const cookies = await context.cookies();
  const session = cookies.find((c) => c.name === 'vakorSession');
  assert.ok(session, 'signed in');
  assert.equal(session.secure, true);
  assert.equal(session.httpOnly, true);
  await screenshot(page, 'https-dashboard');
  assert.deepEqual(problems, []);
  await context.close();
});
