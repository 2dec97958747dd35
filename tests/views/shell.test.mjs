// The page shell: the role by window label, the context-menu rule, the
// missing host, the item icon with its per-page cache, and the bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, shortcut, folder, hub, session, product } from './harness.mjs';

const env = suite({ before, after });
const contextMenuPrevented = (v) => v.page.evaluate(() => {
  const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 0, clientY: 0, button: 2 });
  document.body.dispatchEvent(e);
  return e.defaultPrevented;
});

test('the document declares what every window needs', async () => {
  await env.with({ label: 'main' }, async (v) => {
    const doc = await v.page.evaluate(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name=viewport]').content,
      title: document.title,
      modules: [...document.querySelectorAll('script')].map((s) => [s.type, s.getAttribute('src')]),
      // The bundled page carries its style sheet inline: one request fewer per window.
      sheets: [...document.styleSheets].map((sheet) => [sheet.ownerNode.localName, sheet.href, sheet.cssRules.length > 50]),
    }));
    assert.deepEqual(doc, {
      lang: 'en', charset: 'UTF-8', viewport: 'width=device-width, initial-scale=1.0', title: 'Nimbrel',
      modules: [['module', 'main.js']], sheets: [['style', null, true]],
    });
  });
});

test('each label gets its role; others get the placeholder and no host calls', async () => {
  const cases = [
    // [label, class of the root's child, calls at start, context menu cancelled by the page]
    ['main', 'hidden-main', [], true],
    ['anything', 'hidden-main', [], true],
    ['Pie', 'hidden-main', [], true],
    ['orb-', 'orb dead', [], true], // an empty hub id asks for nothing
    ['orb-hub-1', 'orb dead', ['get_config'], true],
    ['settings', 'settings', ['get_config', 'get_host_info', 'autostart:query'], true],
    ['pie', 'pie-root idle', ['get_pie_session'], false],
  ];
  for (const [label, cls, calls, cancelled] of cases) {
    await env.with({ label }, async (v) => {
      assert.equal(await v.page.getAttribute('#root > *', 'class'), cls, label);
      assert.deepEqual(await v.keys(), calls, label);
      assert.equal(await contextMenuPrevented(v), cancelled, label);
    });
  }
  await env.with({ label: 'main', noHost: true }, async (v) => {
    assert.equal(await v.page.getAttribute('#root > *', 'class'), 'hidden-main');
    const box = await v.page.locator('.hidden-main').boundingBox();
    assert.deepEqual([box.width, box.height], [1, 1]);
  });
});

test('item icons: folder glyph, cached image, upper-case letter, and a failed lookup asked again', async () => {
  const items = [
    folder('Tools'),
    shortcut('mail', 'C:\\mail.lnk'),
    shortcut('Mail copy', 'C:\\mail.lnk'),
    shortcut('broken', 'C:\\broken.lnk'),
    shortcut('', ''),
  ];
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const answers = {
    get_pie_session: { value: session(hub(items)) },
    get_icon: { defer: true },
  };
  await env.with({ label: 'pie', answers }, async (v) => {
    const tiles = () => v.page.evaluate(() => [...document.querySelectorAll('.icon-wrap')].map((el) => [
      el.className, el.querySelector('img') ? 'img' : el.querySelector('svg') ? 'svg' : el.textContent,
    ]));
    // While lookups are under way the letters show; one lookup per path.
    assert.deepEqual(await tiles(), [
      ['icon-wrap folder-icon', 'svg'], ['icon-wrap letter', 'M'], ['icon-wrap letter', 'M'],
      ['icon-wrap letter', 'B'], ['icon-wrap letter', ''],
    ]);
    assert.deepEqual((await v.calls('get_icon')).map((c) => c.args.path), ['C:\\mail.lnk', 'C:\\broken.lnk']);
    await v.settle(0, { value: png });
    await v.settle(1, { reject: 'no icon' });
    await v.flush();
    assert.deepEqual((await tiles()).map((t) => t[1]), ['svg', 'img', 'img', 'B', '']);
    const img = await v.page.evaluate(() => {
      const el = document.querySelector('.icon-wrap img');
      return [el.alt, el.draggable, el.closest('.folder-icon') === null];
    });
    assert.deepEqual(img, ['', false, true]);
    // Reopening: the cached path shows at once, the failed one is asked again.
    await v.event('pie-session', session(hub(items)));
    assert.deepEqual((await tiles()).map((t) => t[1]), ['svg', 'img', 'img', 'B', '']);
    assert.deepEqual((await v.calls('get_icon')).map((c) => c.args.path), ['C:\\mail.lnk', 'C:\\broken.lnk', 'C:\\broken.lnk']);
    assert.equal(await v.page.getAttribute('.folder-icon', 'aria-hidden'), 'true');
  });
});

test('a late icon for an entry that has been replaced is not shown', async () => {
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  await env.with({ label: 'pie', answers: { get_pie_session: { value: session(hub([shortcut('old', 'C:\\old.lnk')])) }, get_icon: { defer: true } } }, async (v) => {
    await v.event('pie-session', session(hub([shortcut('new', 'C:\\new.lnk')])));
    await v.settle(0, { value: png });
    await v.flush();
    assert.equal(await v.page.textContent('.icon-wrap'), 'N');
  });
});

test('the bridge sends camelCase arguments and releases a subscription once', async () => {
  await env.with({ label: 'main' }, async (v) => {
    const result = await v.page.evaluate(async () => {
      const bridge = await import('./bridge.js');
      await bridge.saveSettings(300, '#abcdef');
      await bridge.setHubItems('h', []);
      const seen = [];
      const off = bridge.listen('config-updated', (p) => seen.push(p));
      const offDrop = bridge.onFileDrop((d) => seen.push(d.phase));
      const count = window.__fake.listenerCount();
      window.__fake.push({ type: 'event', name: 'config-updated', payload: 1 });
      window.__fake.push({ type: 'event', name: 'pie-session', payload: 2 });
      window.__fake.push({ type: 'drop', phase: 'over', x: 1, y: 2 });
      window.__fake.push({ type: 'drop', phase: 'sideways' });
      off();
      off();
      offDrop();
      window.__fake.push({ type: 'event', name: 'config-updated', payload: 3 });
      await bridge.getConfig();
      return { seen, count, after: window.__fake.listenerCount() };
    });
    assert.deepEqual(result.seen, [1, 'over']);
    assert.deepEqual([result.count, result.after], [2, 0]);
    assert.deepEqual((await v.calls()).map((c) => [c.key, c.args]), [
      ['save_settings', { dwellMs: 300, accent: '#abcdef' }],
      ['set_hub_items', { id: 'h', items: [] }],
      ['get_config', {}],
    ]);
  });
});

// The host's table is checked against the same list (tests/bridge/commands_test.cpp).
test('every command the bridge sends is one in the product\'s list of commands', async () => {
  await env.with({ label: 'main' }, async (v) => {
    const sent = await v.page.evaluate(async () => {
      const bridge = await import('./bridge.js');
      // Everything else the bridge exports sends a command; called without arguments,
      // each sends its own once.
      const notCommands = ['hasHost', 'idleAnimations', 'windowLabel', 'invoke', 'errorText', 'listen', 'onFileDrop',
        'openFileDialog', 'saveFileDialog'];
      const senders = Object.entries(bridge)
        .filter(([name, value]) => typeof value === 'function' && !notCommands.includes(name));
      const names = [];
      window.__fake.override = (kind, body) => {
        if (kind === 'invoke') names.push(body.cmd);
        return Promise.resolve(null);
      };
      await Promise.allSettled(senders.map(([, send]) => send()));
      return { senders: senders.length, names };
    });
    assert.equal(sent.names.length, sent.senders);
    assert.deepEqual(sent.names.filter((name) => !product.commands.includes(name)), []);
  });
});

test('tearing a view down releases its subscriptions and key listener', async () => {
  await env.with({ label: 'main' }, async (v) => {
    const result = await v.page.evaluate(async (live) => {
      const counts = {};
      const escape = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
      const closes = () => window.__calls.filter((c) => c.key === 'close_pie').length;
      for (const [name, mount, args] of [['pie', 'mountPie', []], ['orb', 'mountOrb', ['hub-1']], ['settings', 'mountSettings', []]]) {
        const mod = await import(`./${name}.js`);
        const box = document.createElement('div');
        document.body.append(box);
        const before = window.__fake.listenerCount();
        const teardown = mod[mount](box, ...args);
        const during = window.__fake.listenerCount();
        teardown();
        counts[name] = [during - before, window.__fake.listenerCount() - before, box.childElementCount];
        box.remove();
      }
      // A live pie answers Escape until it is torn down.
      const { mountPie } = await import('./pie.js');
      const box = document.createElement('div');
      document.body.append(box);
      const teardown = mountPie(box);
      window.__fake.push({ type: 'event', name: 'pie-session', payload: live });
      escape();
      const whileLive = closes();
      teardown();
      escape();
      return { counts, whileLive, afterTeardown: closes() };
    }, session(hub([shortcut('A')])));
    // The pie hears sessions and drops, the orb updates and drops, settings updates and
    // news of the desktop.
    assert.deepEqual(result.counts, { pie: [2, 0, 0], orb: [2, 0, 0], settings: [2, 0, 0] });
    assert.deepEqual([result.whileLive, result.afterTeardown], [1, 1]);
  });
});
