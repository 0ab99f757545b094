// Browser-test harness: a fresh demo installation, the real server started from it on a free
// loopback port, and Debian's Chromium driven by playwright-core.
//
//   VAKOR_SERVER_BIN=build/app/VakorWebServer VAKOR_DEMO_BIN=build/db/vakor-demo node --test e2e/
//
// A test file calls useStack() once at top level; before its tests run, the stack is up, and
// after them everything is stopped and the installation removed (VAKOR_E2E_KEEP=1 keeps it).
'use strict';

const { before, after } = require('node:test');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const OUT_DIR = path.join(__dirname, 'out');
const DEMO_CALLS = 3000;
const DEMO_SEED = 7;
const DEMO_TIMEOUT_MS = 120000;
const SERVER_READY_TIMEOUT_MS = 30000;
const SERVER_STOP_GRACE_MS = 5000;
const POLL_INTERVAL_MS = 100;
const PORT_ATTEMPTS = 3;        // starts of the server when its port was taken meanwhile
const CHROMIUM_PATH = '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

// Demo accounts written by the demo generator; `admin` is the one administrator.
const ACCOUNTS = {
  admin: { user: 'admin', password: 'admin' },
  operator: { user: 'operator', password: 'operator' },
};

function binaryFromEnv(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name the program to test (see e2e/harness.js)`);
  const resolved = path.resolve(value);
  if (!fs.existsSync(resolved)) throw new Error(`${name}: ${resolved} does not exist`);
  return resolved;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.unref();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function makeDemo(demoBin, dir, extraArgs = []) {
  return new Promise((resolve, reject) => {
    childProcess.execFile(
      demoBin,
      ['--out', dir, '--calls', String(DEMO_CALLS), '--seed', String(DEMO_SEED), ...extraArgs],
      { timeout: DEMO_TIMEOUT_MS },
      (err, stdout, stderr) => (err ? reject(new Error(`vakor-demo failed: ${err.message}\n${stderr}`)) : resolve()));
  });
}

// The server's environment without the developer's own VAKOR_* settings, so that the demo
// installation alone decides the configuration.
function serverEnv() {
  const env = {};
  for (const [key, value] of Object.entries(process.env)) {
    if (!key.startsWith('VAKOR_')) env[key] = value;
  }
  return env;
}

function readLog(dir) {
  const logFile = path.join(dir, 'Log', 'VakorWebServer', 'VakorWebServer.log');
  try {
    return fs.readFileSync(logFile, 'utf8');
  } catch {
    return '(no log)';
  }
}

// The status of a GET over HTTPS, trusting only the given certificate authority file.
function httpsStatus(url, caFile) {
  return new Promise((resolve, reject) => {
    const req = https.get(url, { ca: fs.readFileSync(caFile) }, (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.on('error', reject);
  });
}

async function waitForLoginPage(baseURL, server, output, dir, caFile) {
  const deadline = Date.now() + SERVER_READY_TIMEOUT_MS;
  while (Date.now() < deadline) {
    if (server.exitCode !== null || server.signalCode !== null) {
      throw new Error(`server ended (${server.exitCode ?? server.signalCode}) before answering:\n${output.join('')}\n${readLog(dir)}`);
    }
    try {
      const status = caFile
        ? await httpsStatus(`${baseURL}/login`, caFile)
        : (await fetch(`${baseURL}/login`, { redirect: 'manual' })).status;
      if (status === 200) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, POLL_INTERVAL_MS));
  }
  throw new Error(`server did not answer GET /login within ${SERVER_READY_TIMEOUT_MS} ms:\n${output.join('')}\n${readLog(dir)}`);
}

function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const killer = setTimeout(() => child.kill('SIGKILL'), SERVER_STOP_GRACE_MS);
    child.once('exit', () => {
      clearTimeout(killer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// Collects what a page reports as wrong: console errors (CSP refusals and failed loads among
// them) and uncaught script errors.
function watchProblems(page) {
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()} (${message.location().url || 'page'})`);
  });
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  return problems;
}

// Options, all optional: demoArgs (more vakor-demo arguments), env(stack) (more server
// environment), caFile(stack) (the server speaks HTTPS with a certificate of that authority
// file), chromiumArgs(stack) (more browser arguments). `stack` holds dir and port.
async function startStack(options = {}) {
  const serverBin = binaryFromEnv('VAKOR_SERVER_BIN');
  const demoBin = binaryFromEnv('VAKOR_DEMO_BIN');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vakor-e2e-'));
  const stack = { dir, server: null, browser: null, baseURL: '', port: 0 };
  try {
    await makeDemo(demoBin, dir, options.demoArgs || []);
    // The program finds Config/ beside argument zero, so it runs from inside the installation.
    const program = path.join(dir, 'VakorWebServer');
    fs.symlinkSync(serverBin, program);
    // A free port may be taken by another process between its choice and the server's bind:
    // the server is then started again on another one.
    for (let attempt = 1; ; attempt++) {
      const port = await freePort();
      stack.port = port;
      const caFile = options.caFile ? options.caFile(stack) : null;
      stack.baseURL = `${caFile ? 'https' : 'http'}://127.0.0.1:${port}`;
      const output = [];
      stack.server = childProcess.spawn(program, ['-port', String(port)], {
        cwd: dir,
        env: { ...serverEnv(), ...(options.env ? await options.env(stack) : {}) },
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      stack.server.stdout.on('data', (chunk) => output.push(chunk.toString()));
      stack.server.stderr.on('data', (chunk) => output.push(chunk.toString()));
      try {
        await waitForLoginPage(stack.baseURL, stack.server, output, dir, caFile);
        break;
      } catch (err) {
        if (attempt >= PORT_ATTEMPTS || !/Address already in use/.test(err.message)) throw err;
        await stopProcess(stack.server);
      }
    }
    // launch() gives every browser a fresh, temporary user-data directory of its own.
    const args = [...CHROMIUM_ARGS, ...(options.chromiumArgs ? options.chromiumArgs(stack) : [])];
    stack.browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args, headless: true });
  } catch (err) {
    await stopStack(stack);
    throw err;
  }
  return stack;
}

async function stopStack(stack) {
  if (stack.browser) await stack.browser.close().catch(() => {});
  await stopProcess(stack.server);
  if (stack.dir && process.env.VAKOR_E2E_KEEP !== '1') fs.rmSync(stack.dir, { recursive: true, force: true });
}

// Registers the stack's start and stop with the test file and returns an object that, once
// the tests run, offers baseURL, newPage() and signedInPage(). `options` as startStack takes them.
function useStack(options = {}) {
  // The browser state (the session cookie) of each account's sign-in, made once per test file.
  const signedIn = new Map();
  const handle = {
    baseURL: '',
    // A page in a context of its own (no cookies, empty local storage); `problems` fills up
    // with whatever the page reports as wrong.
    async newPage(options = {}) {
      const context = await handle.stack.browser.newContext({ baseURL: handle.baseURL, ...options });
      const page = await context.newPage();
      return { context, page, problems: watchProblems(page) };
    },
    // A page in a context of its own, signed in as the account and showing `path` (null: no page
    // loaded yet). The first call per account signs in through the login page; later ones give
    // their context that sign-in's cookie, as a browser that stays signed in. A test that signs
    // out passes `fresh: true` and signs in for itself, so that no other test loses its session.
    async signedInPage(account, { path = '/dashboard', fresh = false, ...options } = {}) {
      if (fresh) {
        const opened = await handle.newPage(options);
        await login(opened.page, account.user, account.password);
        if (path !== null && path !== '/dashboard') await opened.page.goto(path);
        return opened;
      }
      if (!signedIn.has(account.user)) {
        const first = await handle.newPage();
        await login(first.page, account.user, account.password);
        signedIn.set(account.user, await first.context.storageState());
        await first.context.close();
      }
      const opened = await handle.newPage({ ...options, storageState: signedIn.get(account.user) });
      if (path !== null) await opened.page.goto(path);
      return opened;
    },
  };
  before(async () => {
    handle.stack = await startStack(options);
    handle.baseURL = handle.stack.baseURL;
  });
  after(async () => {
    if (handle.stack) await stopStack(handle.stack);
  });
  return handle;
}

// Picks the user in the login page's list, types the password and presses the button.
async function submitLogin(page, user, password) {
  if (!/\/login$/.test(new URL(page.url()).pathname)) await page.goto('/login');
  await page.locator(`#username option[value="${user}"]`).waitFor({ state: 'attached' });
  await page.selectOption('#username', user);
  await page.fill('#password', password);
  await page.click('#loginBtn');
}

// Signs in through the login page and waits for the dashboard.
async function login(page, user, password) {
  await Promise.all([page.waitForURL('**/dashboard'), submitLogin(page, user, password)]);
}

async function screenshot(page, name) {
  fs.mkdirSync(OUT_DIR, { recursive: true });
  await page.screenshot({ path: path.join(OUT_DIR, `${name}.png`) });
}

// Holds every request whose URL matches until release() is called, so that a test can look
// at the page while the parser waits for that script.
async function holdRequests(page, pattern) {
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  await page.route(pattern, async (route) => {
    await released;
    await route.continue();
  });
  return release;
}

// The calls page's count line once its total is no longer being counted.
async function settledCountLine(page) {
  const text = await page.waitForFunction(() => {
    const line = document.querySelector('#resultCount').textContent;
    return line !== '' && !line.includes('در حال شمارش') && line;
  });
  return text.jsonValue();
}

module.exports = { ACCOUNTS, useStack, login, submitLogin, screenshot, holdRequests, settledCountLine, freePort };
