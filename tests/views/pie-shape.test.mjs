// The shape the pie reports to the host (set_pie_shape), which the window is
// cut to where nothing composites it: all it draws, none of its empty corners.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, at, CX, CY, shortcut, hub, session } from './harness.mjs';

const env = suite({ before, after });
const S = (name) => shortcut(name, `C:\\${name}.lnk`, name);
const ring = (n) => Array.from({ length: n }, (_, i) => S(`e${i}`));
const pie = (items, extra) => ({ label: 'pie', answers: { get_pie_session: { value: session(hub(items), extra) } } });

const covers = (shape, [x, y]) =>
  shape.discs.some((d) => Math.hypot(x - d.x, y - d.y) <= d.r) ||
  shape.rects.some((r) => x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height);
const corners = (b) => [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]];
const box = (v, sel) => v.page.locator(sel).boundingBox();
const last = async (v) => {
  await v.flush();
  return (await v.shapes()).at(-1);
};
// Points of the empty window: its corners, and just outside the glass where nothing is drawn.
const EMPTY = [[1, 1], [398, 1], [1, 428], [398, 428], at(190, 45), at(190, 135), at(190, 225), at(190, 315)];
// The glass disc's rim all round.
const RIM = Array.from({ length: 12 }, (_, i) => at(178, i * 30));

test('the shape is the drawn ring, whatever its size, and nothing of the empty corners', async () => {
  for (const n of [0, 1, 5, 12]) {
    await env.with(pie(ring(n)), async (v) => {
      const shape = await last(v);
      for (const list of [shape.discs, shape.rects]) assert.ok(list.length <= 16);
      for (const p of RIM) assert.ok(covers(shape, p), `n=${n}: rim at ${p}`);
      for (const sel of ['.center-label', '.wedge-ui .icon-wrap']) {
        for (const b of await v.page.locator(sel).evaluateAll((els) => els.map((e) => {
          const r = e.getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height };
        }))) {
          for (const p of corners(b)) assert.ok(covers(shape, p), `n=${n}: ${sel}`);
        }
      }
      for (const p of EMPTY) assert.ok(!covers(shape, p), `n=${n}: empty at ${p}`);
    });
  }
});

test('an open menu joins the shape; moves that change nothing send nothing', async () => {
  await env.with(pie(ring(3), { edit: true }), async (v) => {
    const first = await last(v);
    const sent = (await v.shapes()).length;
    for (const deg of [0, 90, 180, 270]) await v.move(...at(120, deg));
    await last(v);
    assert.equal((await v.shapes()).length, sent, 'a hot wedge changes no extent');
    // A menu opened low on the ring hangs out of it.
    await v.page.mouse.click(...at(150, 240), { button: 'right' });
    const withMenu = await last(v);
    const menu = await box(v, '.ctx');
    for (const p of corners(menu)) assert.ok(covers(withMenu, p), `menu corner ${p}`);
    assert.ok(!covers(withMenu, [1, 1]) && !covers(withMenu, [398, 1]));
    // Closed again: the shape is the ring alone.
    await v.page.keyboard.press('Escape');
    await v.event('pie-session', session(hub(ring(3)), { edit: true }));
    assert.deepEqual(await last(v), first);
  });
});

test('each new session tells the shape again, even when it has not changed', async () => {
  await env.with(pie(ring(4)), async (v) => {
    const before = await v.shapes();
    assert.equal(before.length, 1);
    await v.event('pie-session', session(hub(ring(4))));
    const after = await v.shapes();
    assert.equal(after.length, 2);
    assert.deepEqual(after[1], after[0]);
    // Elsewhere on the screen, the centre moves and the shape with it.
    await v.event('pie-session', session(hub(ring(4)), { centerX: 220, centerY: 180 }));
    const moved = await last(v);
    assert.deepEqual(moved.discs.map(({ x, y }) => [x, y]), [[220, 180]]);
  });
});
