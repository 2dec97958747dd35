// Shared test harness: a static server for views/, Debian's chromium driven
// by playwright-core, and a fake host installed before the page's scripts.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import { join, extname, normalize, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const VIEWS = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'views');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };

export const WINDOW = {
  pie: { width: 400, height: 430 },
  orb: { width: 92, height: 92 },
  settings: { width: 460, height: 680 },
  main: { width: 100, height: 100 },
};

export async function startServer() {
  const server = http.createServer(async (req, res) => {
    const rel = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = join(VIEWS, rel === '/' ? 'index.html' : rel);
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/index.html`, close: () => new Promise((r) => server.close(r)) };
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
}

// Runs in the page before its scripts. Answers come from a table keyed by
// command (or "dialog" / "autostart:<action>"); an entry is {value: v},
// {reject: text} or {defer: true} (settled later from the test).
function installFakeHost({ label, answers, noHost }) {
  if (noHost) {
    window.__calls = [];
    return;
  }
  const listeners = new Set();
  const calls = [];
  const deferred = [];
  const table = answers;
  // An array is a sequence: one entry per call, the last one repeating.
  const pick = (key) => {
    const entry = table[key];
    if (Array.isArray(entry)) return entry.length > 1 ? entry.shift() : entry[0];
    return entry ?? { value: null };
  };
  const fake = {
    calls,
    deferred,
    answer(key, entry) {
      table[key] = entry;
    },
    push(message) {
      for (const fn of [...listeners]) fn(JSON.parse(JSON.stringify(message)));
    },
    settle(index, outcome) {
      const d = deferred[index];
      if ('reject' in outcome) d.reject(outcome.reject);
      else d.resolve(outcome.value);
    },
    listenerCount: () => listeners.size,
  };
  window.__fake = fake;
  window.__calls = calls;
  window.__nimbrel = {
    label,
    request(kind, body) {
      const key = kind === 'invoke' ? body.cmd : kind === 'autostart' ? `autostart:${body.action}` : kind;
      calls.push({ kind, key, ...(kind === 'invoke' ? { args: body.args } : { body }), t: performance.now() });
      const entry = pick(key);
      const copy = (v) => (v === undefined ? null : JSON.parse(JSON.stringify(v)));
      if (entry.defer) {
        return new Promise((resolve, reject) => deferred.push({ key, resolve, reject }));
      }
      if ('reject' in entry) return Promise.reject(entry.reject);
      return Promise.resolve(copy(entry.value));
    },
    listen(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    deliver(message) {
      fake.push(message);
    },
  };
}

// Opens the page as the window `label` with the fake host answering from
// `answers`. Returns the page plus small helpers.
export async function openView(browser, url, { label, answers = {}, clock = true, size, noHost = false, background } = {}) {
  const role = label === 'pie' ? 'pie' : label === 'settings' ? 'settings' : label?.startsWith('orb-') ? 'orb' : 'main';
  const context = await browser.newContext({ viewport: size ?? WINDOW[role], deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (clock) await page.clock.install({ time: 0 });
  await page.addInitScript(installFakeHost, { label, answers, noHost });
  if (background) {
    await page.addInitScript((bg) => {
      document.addEventListener('DOMContentLoaded', () => {
        document.documentElement.style.background = bg;
      });
    }, background);
  }
  await page.goto(url);
  await page.waitForFunction(() => document.readyState === 'complete');
  const api = {
    page,
    context,
    errors,
    calls: (key) => page.evaluate((k) => window.__calls.filter((c) => !k || c.key === k).map(({ t, ...c }) => c), key),
    keys: () => page.evaluate(() => window.__calls.map((c) => c.key)),
    clearCalls: () => page.evaluate(() => window.__calls.splice(0)),
    answer: (key, entry) => page.evaluate(([k, e]) => window.__fake.answer(k, e), [key, entry]),
    push: (message) => page.evaluate((m) => window.__fake.push(m), message),
    event: (name, payload) => page.evaluate((m) => window.__fake.push(m), { type: 'event', name, payload }),
    drop: (phase, paths = [], x = 200, y = 185) =>
      page.evaluate((m) => window.__fake.push(m), { type: 'drop', phase, paths, x, y }),
    settle: (index, outcome) => page.evaluate(([i, o]) => window.__fake.settle(i, o), [index, outcome]),
    tick: (ms) => page.clock.runFor(ms),
    // Lets pending promise chains (host answers) run.
    // One round trip: every promise chain already settled in the page has run.
    flush: () => page.evaluate(() => 0),
    close: () => context.close(),
  };
  return api;
}

// --- fixtures ---

let n = 0;
export const shortcut = (name, path = `C:\\Apps\\${name}.lnk`, id = `s-${name}-${++n}`) =>
  ({ type: 'shortcut', id, name, path, icon: null });
export const folder = (name, items = [], id = `f-${name}-${++n}`) => ({ type: 'folder', id, name, icon: null, items });
export const hub = (items = [], name = 'Work', id = 'hub-1') => ({ id, name, x: 0.5, y: 0.5, monitor: 0, items });
export const session = (h, extra = {}) => ({
  hub: h, edit: false, dwellMs: 250, accent: '#7EB8D4', screenshot: null,
  centerX: 200, centerY: 185, width: 400, height: 430, ...extra,
});
export const config = (hubs, extra = {}) => ({ dwellMs: 250, accent: '#7EB8D4', hubs, ...extra });
