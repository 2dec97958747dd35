// Measures, in Debian's chromium, how fast the pie paints a new session and
// how much script a pointer move over a 12-wedge ring costs, each against a
// baseline taken in the same run. Writes the figures into the "Views"
// section of docs/performance.md (other sections are left alone).
//
//   node bench/views-bench.mjs [--no-write]
import { readFile, writeFile } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import os from 'node:os';
import { startServer, launchBrowser, openView, shortcut, folder, hub, session } from '../tests/views/harness.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const DOC = join(ROOT, 'docs', 'performance.md');
const ROUNDS = 60;
const MOVES = 3000;

const twelve = (tag) => Array.from({ length: 12 }, (_, i) =>
  i === 3 ? folder(`${tag} folder`, [shortcut('Inner', `C:\\in${i}.lnk`)]) : shortcut(`${tag} app ${i}`, `C:\\${tag}${i}.lnk`));
const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const server = await startServer();
const browser = await launchBrowser();
let figures;
try {
  const sessions = [session(hub(twelve('a'), 'Work', 'hub-1'), { dwellMs: 1e9 }), session(hub(twelve('b'), 'Play', 'hub-2'), { dwellMs: 1e9 })];
  const v = await openView(browser, server.url, {
    label: 'pie', clock: false,
    answers: { get_pie_session: { value: sessions[0] }, get_icon: { value: png } },
  });
  figures = await v.page.evaluate(async ({ sessions, rounds, moves }) => {
    const now = () => performance.now();
    // Resolves after the next frame has been produced: a message posted from
    // a rAF callback is handled once that frame's rendering is done.
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => resolve(now());
      ch.port2.postMessage(0);
    }));
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
    const deliver = (s) => window.__nimbrel.deliver({ type: 'event', name: 'pie-session', payload: s });

    // Warm up: both rings drawn once, icons cached.
    for (const s of sessions) {
      deliver(s);
      await painted();
      await painted();
    }

    const base = [];
    const frame = [];
    const script = [];
    const layout = [];
    for (let i = 0; i < rounds; i++) {
      await painted();
      let t0 = now();
      base.push((await painted()) - t0);

      await painted();
      t0 = now();
      deliver(sessions[i % 2]);
      const t1 = now();
      void document.body.offsetHeight; // style and layout of the new ring
      const t2 = now();
      frame.push((await painted()) - t0);
      script.push(t1 - t0);
      layout.push(t2 - t0);
    }

    // Pointer moves: the pie's handler against a no-op handler on an element
    // of the same size, over the same path across every wedge.
    const root = document.querySelector('.pie-root');
    const probe = document.createElement('div');
    probe.style.cssText = 'position:fixed;inset:0;pointer-events:none';
    probe.addEventListener('pointermove', () => {});
    document.body.append(probe);
    const cx = sessions[0].centerX;
    const cy = sessions[0].centerY;
    const events = Array.from({ length: moves }, (_, i) => {
      const a = (i / 40) * Math.PI * 2;
      const r = 70 + (i % 7) * 15;
      return { clientX: cx + r * Math.cos(a), clientY: cy + r * Math.sin(a), bubbles: true };
    });
    const run = (target, withStyle) => {
      const t0 = now();
      for (const init of events) {
        target.dispatchEvent(new PointerEvent('pointermove', init));
        if (withStyle) void getComputedStyle(target.querySelector?.('path.wedge') ?? target).fill;
      }
      return ((now() - t0) * 1000) / events.length;
    };
    run(root, false); // warm
    run(probe, false);
    const move = { pie: run(root, false), noop: run(probe, false), pieStyle: run(root, true), noopStyle: run(probe, true) };
    return {
      frame: { base: median(base), ring: median(frame), ringP95: p95(frame), baseP95: p95(base) },
      script: { median: median(script), p95: p95(script) },
      layout: { median: median(layout), p95: p95(layout) },
      move,
      rounds,
      moves,
      ua: navigator.userAgent,
    };
  }, { sessions, rounds: ROUNDS, moves: MOVES });
  await v.close();
} finally {
  await browser.close();
  await server.close();
}

const ms = (x) => `${x.toFixed(2)} ms`;
const us = (x) => `${x.toFixed(1)} µs`;
const chrome = /Chrome\/([\d.]+)/.exec(figures.ua)?.[1] ?? 'unknown';
const section = `## Views

Measured by \`node bench/views-bench.mjs\` in headless Chromium ${chrome} (software
rendering, \`--disable-gpu\`) on ${os.cpus().length} cores, ${new Date().toISOString().slice(0, 10)}.
Each figure is taken against a baseline measured in the same run.

### From a \`pie-session\` delivery to the ring painted (12 wedges, icons cached)

${figures.rounds} deliveries alternating between two hubs, so every one rebuilds the ring.

| What | Median | 95th percentile |
|---|---|---|
| script: delivery handled, ring rebuilt in the DOM | ${ms(figures.script.median)} | ${ms(figures.script.p95)} |
| script + style + layout (forced right after delivery) | ${ms(figures.layout.median)} | ${ms(figures.layout.p95)} |
| delivery to the next frame painted | ${ms(figures.frame.ring)} | ${ms(figures.frame.ringP95)} |
| baseline: an empty frame round trip (rAF, then after paint) | ${ms(figures.frame.base)} | ${ms(figures.frame.baseP95)} |

The frame figures include the wait for the next vsync (60 Hz in headless
Chromium); the ring costs the difference between its row and the baseline.

### Script cost of one pointer move over a 12-wedge ring

${figures.moves} synthetic \`pointermove\` events circling the centre at radii from
70 to 160 px, so they keep crossing from wedge to wedge, dispatched
synchronously; per move:

| Handler | Script only | With style recalculation forced |
|---|---|---|
| the pie's handler (hit test, hot wedge, timers) | ${us(figures.move.pie)} | ${us(figures.move.pieStyle)} |
| baseline: a no-op listener on an element of the same size | ${us(figures.move.noop)} | ${us(figures.move.noopStyle)} |

A move toggles two classes at most (the old and the new hot wedge) and never
rebuilds the ring, so its cost stays far below a frame's budget (16.7 ms).
`;

if (!process.argv.includes('--no-write')) {
  let doc = '';
  try {
    doc = await readFile(DOC, 'utf8');
  } catch {
    doc = '# Performance\n\n';
  }
  const start = doc.indexOf('## Views');
  if (start < 0) {
    doc = `${doc.trimEnd()}\n\n${section}`;
  } else {
    const next = doc.indexOf('\n## ', start + 1);
    doc = doc.slice(0, start) + section + (next < 0 ? '' : `\n${doc.slice(next + 1)}`);
  }
  await writeFile(DOC, doc.endsWith('\n') ? doc : `${doc}\n`);
}
console.log(section);
