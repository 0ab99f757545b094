// What the settings pages' browser tests share: the demo database read beside the server with
// the sqlite3 command, a page opened as the administrator once its data has loaded, the request
// a click sends, and the page's status line.
'use strict';

const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { ACCOUNTS, login } = require('./harness');

// A statement runner on the demo database of the stack's server.
function demoSql(stack) {
  return (statement) =>
    execFileSync('sqlite3', [path.join(stack.stack.dir, 'vakor-demo.db'), statement], { encoding: 'utf8' }).trim();
}

// An answer to a GET of `pathname`, optionally only when `accept(url)` holds.
function isLoadOf(pathname, accept = () => true) {
  return (res) => {
    const url = new URL(res.url());
    return url.pathname === pathname && res.request().method() === 'GET' && accept(url);
  };
}

// Signs in as the administrator and opens `pagePath` once `isLoad` has seen its data arrive and,
// when given, `ready` (a selector) is drawn.
async function openAsAdmin(stack, { pagePath, isLoad, ready }, options) {
  const handle = await stack.newPage(options);
  await login(handle.page, ACCOUNTS.admin.user, ACCOUNTS.admin.password);
  await Promise.all([handle.page.waitForResponse(isLoad), handle.page.goto(pagePath)]);
  if (ready) await handle.page.waitForSelector(ready);
  return handle;
}

// Clicks (a selector or a locator) and gives the JSON body of the request the click sent.
async function clickAndCapture(page, target, pathname, method = 'POST') {
  const [request] = await Promise.all([
    page.waitForRequest((req) => new URL(req.url()).pathname === pathname && req.method() === method),
    typeof target === 'string' ? page.click(target) : target.click(),
  ]);
  const data = request.postData();
  return data ? JSON.parse(data) : null;
}

// Waits until the status line shows `text`, and when `kind` is given, is of that kind.
function waitForStatus(page, text, kind) {
  return page.waitForFunction(([expected, className]) => {
    const box = document.getElementById('pageStatus');
    return !box.hidden && box.textContent === expected && (!className || box.classList.contains(className));
  }, [text, kind || '']);
}

module.exports = { demoSql, isLoadOf, openAsAdmin, clickAndCapture, waitForStatus };
