// The pie's page alone, in Debian's chromium: thousands of sessions of 8 hubs of six
// entries with icons, the pointer crossing each ring, and after every batch a forced
// collection and the JS heap, DOM node and listener counts. Growth here is the page's
// own; growth only in the program is the engine's.
//   node bench/pie-page-soak.mjs [sessions]      (default 3000)
import { startServer, launchBrowser, openView, shortcut, hub, session, at } from '../tests/views/harness.mjs';

const SESSIONS = Number(process.argv[2] ?? 3000);
const HUBS = 8;
const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const hubs = Array.from({ length: HUBS }, (_, h) =>
  hub(Array.from({ length: 6 }, (_, i) => shortcut(`Entry ${i}`, `/bin/entry${h}-${i}`)), `Hub ${h}`, `hub-${h}`));

const server = await startServer();
const browser = await launchBrowser();
try {
  const v = await openView(browser, server.url, {
    label: 'pie', clock: false,
    answers: { get_pie_session: { value: session(hubs[0]) }, get_icon: { value: png } },
  });
  const cdp = await v.page.context().newCDPSession(v.page);
  await cdp.send('Performance.enable');
  const sample = async (n) => {
    await v.page.evaluate(() => { window.__calls.splice(0); window.__shapes.splice(0); });
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const m = Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
    return { n, heapKB: m.JSHeapUsedSize / 1024, nodes: m.Nodes, listeners: m.JSEventListeners };
  };
  const rows = [await sample(0)];
  const every = Math.max(1, Math.floor(SESSIONS / 10));
  for (let i = 1; i <= SESSIONS; i++) {
    await v.event('pie-session', session(hubs[i % HUBS]));
    await v.page.mouse.move(...at(120, (i * 60) % 360));
    await v.page.mouse.move(...at(120, (i * 60 + 60) % 360));
    await v.page.mouse.move(395, 425);
    if (i % every === 0 || i === 300) rows.push(await sample(i));
  }
  console.log('| sessions | JS heap after collection | DOM nodes | listeners |\n|---|---|---|---|');
  for (const r of rows) console.log(`| ${r.n} | ${r.heapKB.toFixed(0)} KB | ${r.nodes} | ${r.listeners} |`);
  const third = rows.filter((r) => r.n >= SESSIONS / 3);
  const slope = (third.at(-1).heapKB - third[0].heapKB) / (third.at(-1).n - third[0].n);
  console.log(`JS heap growth over the last two thirds: ${(slope * 1024).toFixed(1)} bytes per session`);
  await v.close();
} finally {
  await browser.close();
  await server.close();
}
