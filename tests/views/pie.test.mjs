// The pie in view mode: hit testing, hover, dwell, close timers, navigation,
// launching and Escape.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, at, CX, CY, shortcut, folder, hub, session } from './harness.mjs';

const env = suite({ before, after });
const A = shortcut('Alpha', 'C:\\a.lnk');
const B = shortcut('beta', 'C:\\b.lnk');
const C = shortcut('Gamma', 'C:\\c.lnk');
const F = folder('Tools', [shortcut('Inner', 'C:\\in.lnk')]);
const G = folder('Games', [shortcut('Chess', 'C:\\chess.lnk')]);

const pie = (items, extra) => ({ label: 'pie', answers: { get_pie_session: { value: session(hub(items), extra) } } });
const text = (v, sel) => v.page.textContent(sel);
const click = (v, d, deg, opts) => v.page.mouse.click(...at(d, deg), opts);
const move = (v, d, deg) => v.move(...at(d, deg));

test('a click lands by distance and angle: centre, rim, drawn wedge, glass edge, gap', async () => {
  // Wedges: 0 Alpha (up), 1 beta (right), 2 Gamma (down), 3 Tools (left).
  const cases = [
    [58, 0, ['close_pie']], // the centre at the top level closes
    [60, 0, ['close_pie']], // the rim of the centre disc hits nothing
    [62, 0, ['launch_path']],
    [170, 90, ['launch_path']], // past the drawn wedge, inside the glass
    [178, 180, ['launch_path']],
    [179, 180, ['close_pie']],
    [120, 45, ['close_pie']], // a gap
  ];
  for (const [d, deg, expected] of cases) {
    await env.with(pie([A, B, C, F]), async (v) => {
      await click(v, d, deg);
      await v.flush();
      const keys = (await v.keys()).filter((k) => k === 'launch_path' || k === 'close_pie');
      // A launch is followed by a close once answered; only the first call matters here.
      assert.deepEqual(keys.slice(0, 1), expected, `d=${d} deg=${deg}`);
    });
  }
});

test('a single-wedge ring is live all round except the gap straight below', async () => {
  for (const [deg, expected] of [[180, 'close_pie'], [184, 'launch_path'], [225, 'launch_path'], [90, 'launch_path']]) {
    await env.with(pie([A]), async (v) => {
      await click(v, 120, deg);
      await v.flush();
      assert.equal((await v.keys()).filter((k) => k !== 'get_pie_session' && k !== 'get_icon')[0], expected, `deg=${deg}`);
    });
  }
});

test('an empty view-mode ring shows one wedge with a hint, which does nothing on click', async () => {
  await env.with(pie([]), async (v) => {
    assert.equal(await v.page.locator('path.wedge').count(), 1);
    assert.equal(await text(v, '.wedge-ui'), 'Right-click to add shortcuts');
    assert.ok(await v.page.isVisible('.empty-hint'));
    // In the ring's own muted text, inside the drawn wedge.
    const look = await v.page.$eval('.empty-hint', (e) => {
      const r = e.getBoundingClientRect();
      return { color: getComputedStyle(e).color, top: r.top, bottom: r.bottom };
    });
    assert.equal(look.color, 'rgba(232, 238, 244, 0.62)');
    assert.ok(look.top > CY - 160 && look.bottom < CY - 62, JSON.stringify(look));
    await click(v, 120, 0);
    await v.flush();
    assert.deepEqual(await v.keys(), ['get_pie_session']);
    await click(v, 190, 90);
    await v.flush();
    assert.deepEqual(await v.keys(), ['get_pie_session', 'close_pie']);
  });
});

test('a ring of one wedge is drawn whole, with no divider line straight below', async () => {
  for (const items of [[], [A]]) {
    await env.with(pie(items), async (v) => {
      const below = await v.page.$eval('path.wedge', (path, [cx, cy]) => {
        const fill = [];
        const stroke = [];
        for (let r = 64; r <= 158; r += 6) {
          for (let dx = -4; dx <= 4; dx += 0.5) {
            const p = new DOMPoint(cx + dx, cy + r);
            fill.push(path.isPointInFill(p));
            stroke.push(path.isPointInStroke(p));
          }
        }
        return { filled: fill.every(Boolean), stroked: stroke.some(Boolean) };
      }, [CX, CY]);
      assert.deepEqual(below, { filled: true, stroked: false }, `${items.length} entries`);
    });
  }
  // The view still hits nothing in the sliver straight below.
  await env.with(pie([A]), async (v) => {
    await click(v, 120, 180);
    await v.flush();
    assert.deepEqual((await v.keys()).filter((k) => k === 'launch_path' || k === 'close_pie'), ['close_pie']);
  });
});

test('launching closes the pie only after the host has answered; a failure stays open and says why', async () => {
  await env.with({ ...pie([A, B]), answers: { ...pie([A, B]).answers, launch_path: { defer: true } } }, async (v) => {
    await click(v, 120, 0);
    await v.flush();
    assert.deepEqual(await v.calls('launch_path'), [{ kind: 'invoke', key: 'launch_path', args: { path: 'C:\\a.lnk' } }]);
    assert.equal((await v.calls('close_pie')).length, 0);
    await v.settle(0, { value: null });
    await v.flush();
    assert.equal((await v.calls('close_pie')).length, 1);
  });
  await env.with({ ...pie([A]), answers: { ...pie([A]).answers, launch_path: { reject: 'Could not launch C:\\a.lnk' } } }, async (v) => {
    await click(v, 120, 0);
    await v.tick(1000);
    assert.equal((await v.calls('launch_path')).length, 1);
    assert.equal((await v.calls('close_pie')).length, 0);
    assert.equal(await v.page.textContent('.pie-notice:not([hidden])'), 'Could not launch C:\\a.lnk');
    // The next session starts without it.
    await v.event('pie-session', session(hub([A])));
    assert.equal(await v.page.isVisible('.pie-notice'), false);
  });
  // An answer that comes after the pie moved on to another session shows nothing there.
  await env.with({ ...pie([A]), answers: { ...pie([A]).answers, launch_path: { defer: true } } }, async (v) => {
    await click(v, 120, 0);
    await v.event('pie-session', session(hub([B], 'Other', 'hub-2')));
    await v.settle(0, { reject: 'Could not launch C:\\a.lnk' });
    await v.flush();
    assert.equal(await v.page.isVisible('.pie-notice'), false);
  });
});

test('dwell opens a folder; moving within it keeps the timer, moving to another restarts it', async () => {
  // Wedges: 0 Tools (up), 1 Games (right), 2 Alpha (down).
  await env.with(pie([F, G, A], { dwellMs: 300 }), async (v) => {
    await move(v, 100, 0);
    await v.tick(200);
    await move(v, 140, 10); // same wedge
    await v.tick(99);
    assert.equal(await text(v, '.center-kicker'), 'Nimbrel');
    await v.tick(1);
    assert.equal(await text(v, '.center-kicker'), 'Back');
    assert.equal(await text(v, '.center-title'), 'Tools');
  });
  await env.with(pie([F, G, A], { dwellMs: 300 }), async (v) => {
    await move(v, 100, 0);
    await v.tick(200);
    await move(v, 100, 120); // onto Games: restart
    await v.tick(299);
    assert.equal(await text(v, '.center-title'), 'Work');
    await v.tick(1);
    assert.equal(await text(v, '.center-title'), 'Games');
  });
  await env.with(pie([F, G, A], { dwellMs: 300 }), async (v) => {
    await move(v, 100, 0);
    await v.tick(200);
    await move(v, 30, 0); // the centre cancels
    await move(v, 100, 240); // a shortcut starts nothing
    await v.tick(1000);
    assert.equal(await text(v, '.center-kicker'), 'Nimbrel');
  });
});

test('the hot wedge follows the pointer without rebuilding the ring', async () => {
  await env.with(pie([A, B, C, F]), async (v) => {
    await v.page.evaluate(() => document.querySelectorAll('path.wedge').forEach((p) => { p.__kept = true; }));
    for (const deg of [0, 90, 180, 270, 0]) await move(v, 120, deg);
    await move(v, 120, 90);
    const state = await v.page.evaluate(() => ({
      kept: [...document.querySelectorAll('path.wedge')].every((p) => p.__kept),
      hot: [...document.querySelectorAll('path.wedge.hot')].map((p) => p.dataset.index),
      hotLabel: [...document.querySelectorAll('.wedge-ui')].findIndex((x) => x.classList.contains('hot')),
    }));
    assert.deepEqual(state, { kept: true, hot: ['1'], hotLabel: 1 });
    await move(v, 30, 0);
    assert.equal(await v.page.locator('.hot').count(), 0);
  });
});

test('straying beyond 196 px closes after 180 ms of the last move; leaving closes after 220 ms', async () => {
  await env.with(pie([A, B]), async (v) => {
    await move(v, 197, 90);
    await v.tick(100);
    await move(v, 200, 100); // re-arms
    await v.tick(179);
    assert.equal((await v.calls('close_pie')).length, 0);
    await v.tick(1);
    assert.equal((await v.calls('close_pie')).length, 1);
  });
  await env.with(pie([A, B]), async (v) => {
    await move(v, 196, 90); // not beyond
    await v.tick(500);
    assert.equal((await v.calls('close_pie')).length, 0);
    await v.move(200, -30); // out of the window
    await v.tick(219);
    assert.equal((await v.calls('close_pie')).length, 0);
    await v.tick(1);
    assert.equal((await v.calls('close_pie')).length, 1);
  });
  await env.with(pie([A, B]), async (v) => {
    await v.move(200, 100);
    await v.move(200, -30);
    await v.tick(150);
    await v.move(200, 100); // back in time
    await v.tick(1000);
    assert.equal((await v.calls('close_pie')).length, 0);
  });
});

test('a close pending from the last opening does not close a newly opened pie', async () => {
  await env.with(pie([A, B]), async (v) => {
    await v.move(200, 100);
    await v.move(200, -30); // left: the close timer runs
    await v.tick(100);
    await v.event('pie-session', session(hub([A], 'Other', 'hub-2')));
    await v.tick(1000);
    assert.equal((await v.calls('close_pie')).length, 0);
    assert.equal(await text(v, '.center-title'), 'Other');
  });
});

// The host shows the window before it tells the page the session: a pointer
// can come in and go out in between, and no event follows that leave.
const closes = async (v) => (await v.calls('close_pie')).length;
const OUT = [200, -30];
const IN = [CX + 20, CY + 5];

test('a pointer that passed through and left before its session closes the pie it brings', async () => {
  // Before the first session the page is idle: its root takes no pointer.
  await env.with({ label: 'pie', answers: { get_pie_session: { value: null } } }, async (v) => {
    await v.move(...OUT);
    await v.move(...IN);
    await v.move(...OUT);
    await v.event('pie-session', session(hub([A, B])));
    await v.tick(219);
    assert.equal(await closes(v), 0);
    await v.tick(1);
    assert.equal(await closes(v), 1);
  });
  // After the page closed the last one, the host shows the window again for the next.
  await env.with(pie([A, B]), async (v) => {
    await v.move(...IN);
    await v.move(...OUT);
    await v.tick(220);
    await v.flush();
    assert.equal(await closes(v), 1);
    await v.move(...IN);
    await v.move(...OUT);
    await v.tick(1000); // the session may be slow to come; nothing acts meanwhile
    assert.equal(await closes(v), 1);
    await v.event('pie-session', session(hub([C], 'Other', 'hub-2')));
    await v.tick(220);
    assert.equal(await closes(v), 2);
  });
});

test('a leave of the window that the ring never saw closes the pie', async () => {
  // A busy engine can fold a quick exit's moves into the window's leave alone.
  const leaveWindow = (v) => v.page.evaluate(() =>
    document.documentElement.dispatchEvent(new PointerEvent('pointerout', { bubbles: true, relatedTarget: null })));
  await env.with(pie([A, B]), async (v) => {
    await leaveWindow(v);
    await v.tick(219);
    assert.equal(await closes(v), 0);
    await v.tick(1);
    assert.equal(await closes(v), 1);
  });
  await env.with(pie([A, B], { edit: true }), async (v) => {
    await leaveWindow(v);
    await v.tick(1000);
    assert.equal(await closes(v), 0, 'the editor stays');
  });
});

test('a new session stays open under a pointer that stayed or came back, and when no pointer opened it', async () => {
  const cases = [
    ['the pointer came in and rests', [IN], {}],
    ['only the hiding of the window was seen as a leave', [OUT], {}],
    ['the pointer came back', [IN, OUT, [CX, CY + 40]], {}],
    ['opened by the keys', [IN, OUT], { openedBy: 'keyboard' }],
    ['opened by a finger', [IN, OUT], { openedBy: 'touch' }],
    ['opened by a pen', [IN, OUT], { openedBy: 'pen' }],
    ['opened as the editor', [IN, OUT], { edit: true }],
  ];
  for (const [what, steps, extra] of cases) {
    await env.with(pie([A, B]), async (v) => {
      // The centre at the top level closes; the pointer is on the window as it hides.
      await v.move(CX, CY);
      await v.page.mouse.click(CX, CY);
      await v.flush();
      for (const point of steps) await v.move(...point);
      await v.event('pie-session', session(hub([C], 'Other', 'hub-2'), extra));
      await v.tick(1000);
      assert.equal(await closes(v), 1, what);
      assert.equal(await text(v, '.center-title'), 'Other', what);
    });
  }
});

test('in edit mode dwell never opens and the pointer never closes', async () => {
  await env.with(pie([F, A], { edit: true, dwellMs: 100 }), async (v) => {
    await move(v, 100, 0);
    await v.tick(500);
    assert.equal(await text(v, '.center-kicker'), 'Edit');
    await move(v, 199, 90);
    await v.tick(500);
    await v.move(200, -30);
    await v.tick(1000);
    assert.equal((await v.calls('close_pie')).length, 0);
  });
});

test('the centre steps back out of folders and closes at the top level', async () => {
  const deep = folder('Deep', [shortcut('X')]);
  const outer = folder('Outer', [deep]);
  await env.with(pie([outer, A]), async (v) => {
    await click(v, 120, 0); // open Outer (wedge 0)
    await click(v, 120, 0); // open Deep, now wedge 0 of Outer
    assert.equal(await text(v, '.center-title'), 'Deep');
    await click(v, 20, 0);
    assert.deepEqual([await text(v, '.center-kicker'), await text(v, '.center-title')], ['Back', 'Outer']);
    await click(v, 20, 0);
    assert.deepEqual([await text(v, '.center-kicker'), await text(v, '.center-title')], ['Nimbrel', 'Work']);
    assert.equal((await v.calls('close_pie')).length, 0);
    await click(v, 20, 0);
    assert.equal((await v.calls('close_pie')).length, 1);
  });
  // Inside a folder the centre (58 px, inclusive) steps back; the rim just outside it closes.
  await env.with(pie([outer, A]), async (v) => {
    await click(v, 120, 0);
    await click(v, 60, 0);
    assert.deepEqual([await text(v, '.center-title'), (await v.calls('close_pie')).length], ['Outer', 1]);
    await click(v, 58, 0);
    assert.deepEqual([await text(v, '.center-title'), (await v.calls('close_pie')).length], ['Work', 1]);
  });
});

test('a folder path that no longer resolves shows the deepest ring reachable, still with "Back"', async () => {
  // A dwell started on a folder of the old session fires after a new session
  // without that folder: the path holds an id the new hub does not have.
  await env.with(pie([F, A], { dwellMs: 300 }), async (v) => {
    await move(v, 100, 0);
    await v.event('pie-session', session(hub([B, C], 'Home', 'hub-2')));
    await v.tick(300);
    assert.deepEqual([await text(v, '.center-kicker'), await text(v, '.center-title')], ['Back', 'Home']);
    assert.deepEqual(await v.page.locator('.wedge-name').allTextContents(), ['beta', 'Gamma']);
    await click(v, 20, 0);
    assert.equal(await text(v, '.center-kicker'), 'Nimbrel');
  });
});

test('Escape closes the pie from either mode, and claims the key', async () => {
  for (const edit of [false, true]) {
    await env.with(pie([A], { edit }), async (v) => {
      // A key left unclaimed goes back to the window, which on WebKitGTK swallowed the
      // next key once the pie had hidden.
      await v.page.evaluate(() => {
        window.addEventListener('keydown', (e) => { window.__claimed = e.defaultPrevented; });
      });
      await v.page.keyboard.press('Escape');
      await v.flush();
      assert.equal((await v.calls('close_pie')).length, 1, `edit=${edit}`);
      assert.equal(await v.page.evaluate(() => window.__claimed), true, `edit=${edit}`);
    });
  }
});

test('sessions: the start answer, later events, idle without a hub, and bloom once per page', async () => {
  await env.with({ label: 'pie', answers: { get_pie_session: { value: null } } }, async (v) => {
    assert.equal(await v.page.getAttribute('#root > div', 'class'), 'pie-root idle');
    assert.equal(await v.page.locator('.pie-root > *').count(), 0);
    await v.event('pie-session', session(hub([A, B])));
    const first = await v.page.evaluate(() => {
      const root = document.querySelector('.pie-root');
      root.__first = true;
      return { cls: root.className, animations: root.getAnimations().map((a) => a.animationName) };
    });
    assert.match(first.cls, /\bsparse\b/);
    assert.deepEqual(first.animations, ['bloom']);
    await v.page.waitForFunction(() => document.querySelector('.pie-root').getAnimations().length === 0);
    await v.event('pie-session', session(hub([A, B, C, F, G]), { accent: '#ff0000' }));
    const second = await v.page.evaluate(() => {
      const root = document.querySelector('.pie-root');
      return { same: !!root.__first, animations: root.getAnimations().length, cls: root.className, accent: root.style.getPropertyValue('--accent') };
    });
    assert.deepEqual(second, { same: true, animations: 0, cls: 'pie-root medium', accent: '#ff0000' });
  });
  // An event that arrives before the start answer is newer: the answer is dropped.
  await env.with({ label: 'pie', answers: { get_pie_session: { defer: true } } }, async (v) => {
    await v.event('pie-session', session(hub([A], 'Newer')));
    await v.settle(0, { value: session(hub([A, B], 'Older')) });
    await v.flush();
    assert.equal(await v.page.textContent('.center-title'), 'Newer');
  });
  // A rejected start leaves the pie idle until an event arrives.
  await env.with({ label: 'pie', answers: { get_pie_session: { reject: 'boom' } } }, async (v) => {
    assert.equal(await v.page.getAttribute('.pie-root', 'class'), 'pie-root idle');
  });
});

test('labels: letter tiles upper-cased, lower blocks below the horizon, density at once', async () => {
  const twelve = Array.from({ length: 12 }, (_, i) => shortcut(`n${i}`, ''));
  await env.with(pie(twelve), async (v) => {
    assert.match(await v.page.getAttribute('.pie-root', 'class'), /^pie-root dense\b/);
    const lower = await v.page.evaluate(() => [...document.querySelectorAll('.wedge-ui')].map((x, i) => x.classList.contains('lower') ? i : -1).filter((i) => i >= 0));
    assert.deepEqual(lower, [4, 5, 6, 7, 8]);
    assert.equal(await text(v, '.wedge-ui .letter'), 'N');
    // Lower blocks show the name above the icon, on the side nearer the centre.
    const order = await v.page.evaluate(() => {
      const block = document.querySelectorAll('.wedge-ui')[6];
      return block.querySelector('.wedge-name').getBoundingClientRect().top < block.querySelector('.icon-wrap').getBoundingClientRect().top;
    });
    assert.equal(order, true);
  });
  await env.with(pie([A, B, C, F], { edit: true }), async (v) => {
    // Five wedges with the add wedge, but four entries: still sparse.
    assert.equal(await v.page.locator('path.wedge').count(), 5);
    assert.match(await v.page.getAttribute('.pie-root', 'class'), /\bsparse\b/);
    assert.equal(await v.page.evaluate(() => document.querySelector('.icon-wrap').offsetWidth), 64);
  });
});

test('a dense ring shows no names on its wedges; the hot name shows in full in the centre', async () => {
  const long = 'Quarterly budget spreadsheet for the whole team.xlsx';
  const twelve = Array.from({ length: 12 }, (_, i) => shortcut(i === 3 ? long : `n${i}`, ''));
  const title = async (v) => [await text(v, '.center-title'), await v.page.getAttribute('.center-title', 'class')];
  await env.with(pie(twelve), async (v) => {
    assert.equal(await v.page.locator('.wedge-name:visible').count(), 0);
    await move(v, 120, 30); // wedge 1
    assert.deepEqual(await title(v), ['n1', 'center-title full']);
    await move(v, 120, 90); // wedge 3: the long name, wrapped inside the disc rather than cut
    assert.deepEqual(await title(v), [long, 'center-title full long']);
    const box = await v.page.evaluate(() => {
      const t = document.querySelector('.center-title');
      // Measured at rest: the ring's bloom, still running, would shrink its box.
      for (const animation of document.getAnimations()) animation.finish();
      return { cut: t.scrollHeight > t.clientHeight + 1, width: t.getBoundingClientRect().width };
    });
    assert.deepEqual(box, { cut: false, width: 110 });
    await move(v, 120, 15); // a gap: no wedge is hot
    assert.deepEqual(await title(v), ['Work', 'center-title']);
    await move(v, 120, 90);
    await move(v, 30, 0); // the centre
    assert.deepEqual(await title(v), ['Work', 'center-title']);
  });
  // Inside a folder the folder's title returns.
  const inner = folder('Tools', twelve);
  await env.with(pie([inner]), async (v) => {
    await click(v, 120, 0);
    await move(v, 120, 60);
    assert.equal(await text(v, '.center-title'), 'n2');
    await move(v, 30, 0);
    assert.equal(await text(v, '.center-title'), 'Tools');
  });
});

test('sparse and medium rings keep their names; only a name cut short shows in the centre', async () => {
  const long = 'A very long application name indeed';
  for (const count of [3, 6]) {
    const items = Array.from({ length: count }, (_, i) => shortcut(i === 1 ? long : `n${i}`, ''));
    await env.with(pie(items), async (v) => {
      assert.equal(await v.page.locator('.wedge-name:visible').count(), count);
      await move(v, 120, 0);
      assert.equal(await text(v, '.center-title'), 'Work', `${count}: a name that fits stays on its wedge`);
      await move(v, 120, 360 / count);
      assert.equal(await text(v, '.center-title'), long, `${count}: a cut name shows in full`);
    });
  }
});
