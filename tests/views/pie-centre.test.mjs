// The open pie covers its orb, so its centre stands in for it in view mode:
// a right-click asks for the editor, a press that moves drags the orb.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, at, CX, CY, shortcut, folder, hub, session } from './harness.mjs';

const env = suite({ before, after });
const A = shortcut('Alpha', 'C:\\a.lnk');
const B = shortcut('Beta', 'C:\\b.lnk');
const F = folder('Tools', [shortcut('Inner', 'C:\\in.lnk')]);
const pie = (items, extra) => ({ label: 'pie', answers: { get_pie_session: { value: session(hub(items), extra) } } });
const acts = async (v) => (await v.keys()).filter((k) => k !== 'get_pie_session' && k !== 'get_icon');

test('a right-click on the view-mode pie reopens it as the editor; off the pie it does nothing', async () => {
  const cases = [
    // [distance, degrees, open_pie calls]
    [0, 0, [{ id: 'hub-1', edit: true }]],
    [50, 200, [{ id: 'hub-1', edit: true }]],
    [120, 90, [{ id: 'hub-1', edit: true }]], // on a wedge: there is no view-mode menu
    [190, 0, []],
  ];
  for (const [d, deg, expected] of cases) {
    await env.with(pie([A, B]), async (v) => {
      await v.page.mouse.click(...at(d, deg), { button: 'right' });
      await v.flush();
      assert.deepEqual((await v.calls('open_pie')).map((c) => c.args), expected, `d=${d} deg=${deg}`);
      assert.deepEqual((await acts(v)).filter((k) => k !== 'open_pie'), []);
    });
  }
  // The editor keeps its own menu on the centre.
  await env.with(pie([A], { edit: true }), async (v) => {
    await v.page.mouse.click(CX, CY, { button: 'right' });
    assert.deepEqual(await v.page.locator('.ctx li').allTextContents(), ['Rename hub', 'Delete hub', 'Done']);
    assert.deepEqual(await acts(v), []);
  });
});

test('a press on the centre that moves beyond the threshold drags the orb and ends the pie', async () => {
  await env.with(pie([A, B, F]), async (v) => {
    await v.move(CX, CY);
    await v.page.mouse.down();
    await v.move(CX + 4, CY); // within the orb's threshold: still a click to be
    assert.deepEqual(await acts(v), []);
    assert.equal(await v.page.isVisible('.pie-svg'), true);
    await v.move(CX + 5, CY);
    // The ring is gone at once; the window keeps the press.
    assert.equal(await v.page.isVisible('.pie-svg'), false);
    assert.equal(await v.page.isVisible('.center-label'), false);
    await v.move(...at(120, 90)); // over a wedge: nothing lights or dwells
    await v.move(...at(300, 120)); // far out: no close timer runs
    await v.tick(1000);
    await v.move(...at(140, 240)); // over the folder
    await v.tick(1000);
    await v.page.mouse.up(); // released over a shortcut's wedge: nothing launches
    await v.tick(1000);
    assert.deepEqual(await acts(v), ['drag_orb', 'drag_orb', 'drag_orb', 'drag_orb', 'finish_orb_drag', 'close_pie']);
    assert.deepEqual((await v.calls('drag_orb')).map((c) => c.args), Array(4).fill({ id: 'hub-1' }));
    assert.deepEqual((await v.calls('finish_orb_drag'))[0].args, { id: 'hub-1', fromPie: true });
    assert.deepEqual((await v.shapes()).at(-1), { discs: [], rects: [] });
    // The next opening draws again.
    await v.event('pie-session', session(hub([A])));
    assert.equal(await v.page.isVisible('.pie-svg'), true);
    assert.equal((await v.shapes()).at(-1).discs.length, 1);
  });
});

test('a press on the centre released in place is still a click: back out of a folder, else close', async () => {
  await env.with(pie([F, A], { dwellMs: 100 }), async (v) => {
    await v.move(...at(120, 0));
    await v.tick(100);
    assert.equal(await v.page.textContent('.center-kicker'), 'Back');
    await v.move(CX, CY);
    await v.page.mouse.down();
    await v.move(CX + 3, CY + 2);
    await v.page.mouse.up();
    assert.equal(await v.page.textContent('.center-kicker'), 'Nimbrel');
    await v.page.mouse.click(CX, CY);
    await v.flush();
    assert.deepEqual(await acts(v), ['close_pie']);
  });
  // In the editor a press on the centre never drags.
  await env.with(pie([A], { edit: true }), async (v) => {
    await v.move(CX, CY);
    await v.page.mouse.down();
    await v.move(CX + 30, CY);
    await v.page.mouse.up();
    await v.flush();
    assert.deepEqual(await acts(v), []);
    assert.equal(await v.page.isVisible('.pie-svg'), true);
  });
});
