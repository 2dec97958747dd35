// Shared test harness: a static server for views/, Debian's chromium driven
// by playwright-core, and a fake host installed before the page's scripts.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import { join, extname, normalize, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { bundlePage } from '../../scripts/bundle-page.mjs';
import product from '../../views/product.json' with { type: 'json' };

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const VIEWS = join(ROOT, 'views');
// The script the host injects into every page: the page is tested over it, with a fake
// channel in place of the host's.
const INJECTED = await readFile(join(ROOT, 'src', 'bridge', 'injected.js'), 'utf8');
// JSON modules load only when served as JSON.
const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.json': 'application/json',
};

// The product's constants, as the page and the host read them.
export { product };
const { windows: LABEL } = product;

export const WINDOW = {
  pie: { width: product.pie.width, height: product.pie.height },
  orb: { width: product.orb.size, height: product.orb.size },
  settings: { width: product.settings.width, height: product.settings.height },
  main: { width: 100, height: 100 },
};

export async function startServer() {
  // The page is the bundle the program embeds; single modules stay reachable for the
  // tests that import one.
  const bundle = await bundlePage();
  const server = http.createServer(async (req, res) => {
    const rel = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const name = rel === '/' ? 'index.html' : rel.slice(1);
    const file = join(VIEWS, name);
    try {
      const body = Object.hasOwn(bundle, name) ? bundle[name] : await readFile(file);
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
function installFakeHost({ setup, injected }) {
  if (!setup) {
    try {
      setup = JSON.parse(decodeURIComponent(location.hash.slice(1)));
    } catch {
      return;
    }
  }
  const { label, answers, noHost, language } = setup;
  // Where the page last saw the pointer: mouse moves are delivered with the
  // next frame, after Playwright's call has already returned, and the engine
  // adds moves of its own when the page changes under a resting pointer, so a
  // count of events cannot tell which move arrived.
  window.__pointer = { x: NaN, y: NaN, outside: true, leaves: 0 };
  window.addEventListener('pointermove', (e) => {
    Object.assign(window.__pointer, { x: e.clientX, y: e.clientY, outside: false });
  }, true);
  window.addEventListener('pointerout', (e) => {
    if (e.relatedTarget) return;
    window.__pointer.outside = true;
    window.__pointer.leaves++;
  }, true);
  if (noHost) {
    window.__calls = [];
    return;
  }
  const calls = [];
  const shapes = [];
  const deferred = [];
  const table = answers;
  // An array is a sequence: one entry per call, the last one repeating.
  const pick = (key) => {
    const entry = table[key];
    if (Array.isArray(entry)) return entry.length > 1 ? entry.shift() : entry[0];
    return entry ?? { value: null };
  };
  // The injected script keeps its listeners in its one Set; counting that Set's
  // members tells the tests what is still subscribed.
  const listenerSets = [];
  class CountedSet extends Set {
    constructor(...args) {
      super(...args);
      listenerSets.push(this);
    }
  }
  const fake = {
    calls,
    deferred,
    answer(key, entry) {
      table[key] = entry;
    },
    push(message) {
      window.__nimbrel.deliver(JSON.parse(JSON.stringify(message)));
    },
    settle(index, outcome) {
      const d = deferred[index];
      if ('reject' in outcome) d.reject(outcome.reject);
      else d.resolve(outcome.value);
    },
    listenerCount: () => listenerSets.reduce((n, set) => n + set.size, 0),
    // (kind, body) => a promise that stands in for the table, or undefined.
    override: null,
  };
  window.__fake = fake;
  window.__calls = calls;
  window.__shapes = shapes;
  // The host's half of the transport: every request is answered as the host answers,
  // with {type: "answer", id, ...} handed to the script's deliver.
  const channel = (deliver) => (text) => {
    const { id, kind, body } = JSON.parse(text);
    const answer = (ok, v) => deliver(ok ? { type: 'answer', id, ok, value: v === undefined ? null : v }
      : { type: 'answer', id, ok, error: v });
    const overridden = fake.override?.(kind, body);
    if (overridden) {
      overridden.then((v) => answer(true, v), (e) => answer(false, e));
      return;
    }
    const key = kind === 'invoke' ? body.cmd : kind === 'autostart' ? `autostart:${body.action}` : kind;
    // The pie tells its shape after every change; kept apart, so the tests of other
    // calls read their sequence unchanged.
    if (key === 'set_pie_shape') {
      shapes.push(JSON.parse(JSON.stringify(body.args)));
      Promise.resolve().then(() => answer(true, null));
      return;
    }
    calls.push({ kind, key, ...(kind === 'invoke' ? { args: body.args } : { body }), t: performance.now() });
    const entry = pick(key);
    if (entry.defer) {
      deferred.push({ key, resolve: (v) => answer(true, v), reject: (e) => answer(false, e) });
      return;
    }
    const copy = (v) => (v === undefined ? null : JSON.parse(JSON.stringify(v)));
    const ok = !('reject' in entry);
    const value = ok ? copy(entry.value) : entry.reject;
    Promise.resolve().then(() => answer(ok, value));
  };
  const script = injected
    .replace('/*@LABEL@*/null', JSON.stringify(label ?? ''))
    .replace('/*@CHANNEL@*/null', 'channel')
    .replace('/*@FACTS@*/null', JSON.stringify({ language: language ?? '' }));
  new Function('Set', 'channel', script)(CountedSet, channel);
}

function roleOf(label) {
  if (label === LABEL.pie) return 'pie';
  if (label === LABEL.settings) return 'settings';
  return label?.startsWith(LABEL.orbPrefix) ? 'orb' : 'main';
}

function helpers(page, errors, close) {
  return {
    page,
    errors,
    calls: (key) => page.evaluate((k) => window.__calls.filter((c) => !k || c.key === k).map(({ t, ...c }) => c), key),
    keys: () => page.evaluate(() => window.__calls.map((c) => c.key)),
    // Every set_pie_shape argument the page sent, oldest first.
    shapes: () => page.evaluate(() => window.__shapes.slice()),
    clearCalls: () => page.evaluate(() => window.__calls.splice(0)),
    answer: (key, entry) => page.evaluate(([k, e]) => window.__fake.answer(k, e), [key, entry]),
    push: (message) => page.evaluate((m) => window.__fake.push(m), message),
    event: (name, payload) => page.evaluate((m) => window.__fake.push(m), { type: 'event', name, payload }),
    drop: (phase, paths = [], x = CX, y = CY) =>
      page.evaluate((m) => window.__fake.push(m), { type: 'drop', phase, paths, x, y }),
    settle: (index, outcome) => page.evaluate(([i, o]) => window.__fake.settle(i, o), [index, outcome]),
    tick: (ms) => page.clock.runFor(ms),
    // Moves the mouse and waits until the page has seen it.
    async move(x, y) {
      // Seen there, or, outside the window, seen leaving (unless a capture
      // keeps reporting its moves there).
      const { width, height } = page.viewportSize();
      const inside = x >= 0 && y >= 0 && x < width && y < height;
      const before = await page.evaluate(() => ({ ...window.__pointer }));
      if (!inside && before.outside) return page.mouse.move(x, y);
      await page.mouse.move(x, y);
      await page.waitForFunction(([x, y, inside, leaves]) => {
        const seen = window.__pointer;
        if (!seen.outside && Math.abs(seen.x - x) < 1 && Math.abs(seen.y - y) < 1) return true;
        return !inside && seen.leaves > leaves;
      }, [x, y, inside, before.leaves], { polling: 5 });
    },
    // One round trip: every promise chain already settled in the page has run.
    flush: () => page.evaluate(() => 0),
    close,
  };
}

// Loaded, and for a pie given a session, showing it: a pointer that moves
// before the ring is drawn enters nothing and never leaves it.
async function ready(page, label, answers) {
  await page.waitForFunction(() => document.readyState === 'complete');
  if (label === LABEL.pie && answers.get_pie_session?.value) {
    await page.waitForSelector('.pie-root:not(.idle)', { state: 'attached', timeout: 5000 });
  }
  // CSS animations run on the engine's own clock, not the paused one: a ring
  // still blooming is smaller than drawn, so a pointer near its rim would miss it.
  await page.waitForFunction(() => document.getAnimations().every(
    (a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
}

// Opens the page in a fresh context as the window `label`, the fake host
// answering from `answers`. Used where a test needs a page of its own.
export async function openView(browser, url, { label, answers = {}, clock = true, size, noHost = false, background, touch = false, language = '' } = {}) {
  const context = await browser.newContext({ viewport: size ?? WINDOW[roleOf(label)], deviceScaleFactor: 1, hasTouch: touch });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (clock) {
    // Paused: page time moves only when a test runs it forward.
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  await page.addInitScript(installFakeHost, { setup: { label, answers, noHost, language }, injected: INJECTED });
  if (background) {
    await page.addInitScript((bg) => {
      document.addEventListener('DOMContentLoaded', () => {
        document.documentElement.style.background = bg;
      });
    }, background);
  }
  await page.goto(url);
  await ready(page, label, answers);
  return helpers(page, errors, () => context.close());
}

// A page reused across the tests of one file: each test navigates it anew
// with its own window label and answers carried in the URL, which is much
// cheaper than a fresh browser context per test.
export async function sharedPage(browser) {
  const context = await browser.newContext({ deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.addInitScript(installFakeHost, { setup: null, injected: INJECTED });
  let visits = 0;
  return {
    async open(url, { label, answers = {}, noHost = false, size, language = '' } = {}) {
      errors.length = 0;
      await page.setViewportSize(size ?? WINDOW[roleOf(label)]);
      const setup = encodeURIComponent(JSON.stringify({ label, answers, noHost, language }));
      await page.goto(`${url}?visit=${++visits}#${setup}`);
      await ready(page, label, answers);
      return helpers(page, errors, async () => {});
    },
    close: () => context.close(),
  };
}

// --- fixtures ---

let n = 0;
export const shortcut = (name, path = `C:\\Apps\\${name}.lnk`, id = `s-${name}-${++n}`) =>
  ({ type: 'shortcut', id, name, path, icon: null });
export const folder = (name, items = [], id = `f-${name}-${++n}`) => ({ type: 'folder', id, name, icon: null, items });
export const hub = (items = [], name = 'Work', id = 'hub-1') => ({ id, name, x: 0.5, y: 0.5, monitor: 0, items });
// Pie centre used by the fixtures: where the host puts the ring of an orb away from
// the screen's edges.
export const CX = product.pie.width / 2;
export const CY = product.pie.height - product.pie.centreMarginBottom;
export const session = (h, extra = {}) => ({
  hub: h, edit: false, dwellMs: 250, accent: '#7EB8D4', screenshot: null,
  centerX: CX, centerY: CY, width: product.pie.width, height: product.pie.height, ...extra,
});
export const config = (hubs, extra = {}) => ({ dwellMs: 250, accent: '#7EB8D4', hubs, ...extra });
// The settings window over `cfg` on `platform`, with `answers` in place of the host's
// usual ones.
export const settingsPage = (cfg, answers = {}, platform = 'linux') => ({
  label: 'settings',
  answers: {
    get_config: { value: cfg }, 'autostart:query': { value: false },
    get_host_info: { value: { platform, trayShown: true, setAside: null } }, ...answers,
  },
});

// A point at distance d, `deg` degrees clockwise from straight up.
export function at(d, deg, cx = CX, cy = CY) {
  const a = ((deg - 90) * Math.PI) / 180;
  return [cx + d * Math.cos(a), cy + d * Math.sin(a)];
}

// One browser, one server and one reused page per test file.
export function suite({ before, after }) {
  const env = {};
  before(async () => {
    env.server = await startServer();
    env.browser = await launchBrowser();
    env.shared = await sharedPage(env.browser);
  });
  after(async () => {
    await env.shared?.close();
    await env.browser?.close();
    await env.server?.close();
  });
  env.open = (options) => env.shared.open(env.server.url, options);
  env.with = async (options, fn) => {
    const v = await env.open(options);
    await fn(v);
    if (v.errors.length) throw v.errors[0];
  };
  return env;
}
