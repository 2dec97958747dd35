// The orb: hover delay, right-click editor, drag threshold, drops cut to the
// free room, and following the configuration.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, shortcut, hub, config } from './harness.mjs';

const env = suite({ before, after });
const S = (name) => shortcut(name, `C:\\${name}.lnk`, name);
const ring = (n) => Array.from({ length: n }, (_, i) => S(`e${i}`));
const orb = (items = [], answers = {}, name = 'work') => ({
  label: 'orb-hub-1',
  answers: { get_config: { value: config([hub(items, name)], { accent: '#ff8800' }) }, ...answers },
});
const opens = async (v) => (await v.calls('open_pie')).map((c) => c.args.edit);

test('hover opens the pie after 160 ms; leaving earlier opens nothing', async () => {
  await env.with(orb(), async (v) => {
    await v.move(46, 46);
    await v.tick(159);
    assert.deepEqual(await opens(v), []);
    await v.tick(1);
    assert.deepEqual(await v.calls('open_pie'), [{ kind: 'invoke', key: 'open_pie', args: { id: 'hub-1', edit: false } }]);
    await v.move(200, 200); // out of the window
    await v.move(46, 46);
    await v.tick(100);
    await v.move(200, 200);
    await v.tick(500);
    assert.deepEqual(await opens(v), [false]);
  });
});

test('a press cancels the pending hover, so a quick drag leaves no pie behind', async () => {
  // Pressed 0.1 to 0.15 s after arriving, then dragged after the hover delay has run out.
  for (const pressAt of [100, 150]) {
    await env.with(orb(), async (v) => {
      await v.move(46, 46);
      await v.tick(pressAt);
      await v.page.mouse.down();
      await v.tick(100);
      await v.move(56, 46);
      await v.tick(100);
      await v.move(80, 60);
      await v.page.mouse.up();
      await v.tick(500);
      await v.flush();
      assert.deepEqual((await v.keys()).filter((k) => k !== 'get_config'),
        ['drag_orb', 'drag_orb', 'finish_orb_drag'], `pressed at ${pressAt} ms`);
    });
  }
  // Held still, no pie opens under the press; let go in place, the pointer rests anew.
  await env.with(orb(), async (v) => {
    await v.move(46, 46);
    await v.tick(100);
    await v.page.mouse.down();
    await v.tick(400);
    assert.deepEqual(await opens(v), []);
    await v.page.mouse.up();
    await v.tick(159);
    assert.deepEqual(await opens(v), []);
    await v.tick(1);
    assert.deepEqual(await opens(v), [false]);
  });
});

test('right-click opens the editor at once and cancels the pending hover', async () => {
  await env.with(orb(), async (v) => {
    await v.move(46, 46);
    await v.tick(100);
    await v.page.mouse.click(46, 46, { button: 'right' });
    await v.flush();
    assert.deepEqual(await opens(v), [true]);
    await v.tick(500);
    assert.deepEqual(await opens(v), [true]);
  });
});

test('a drag starts beyond 4 px, calls dragOrb on every move and finishOrbDrag once', async () => {
  await env.with(orb(), async (v) => {
    await v.move(46, 46);
    await v.page.mouse.down();
    await v.move(50, 46); // 4 px
    await v.move(46, 50);
    await v.page.mouse.up();
    await v.flush();
    assert.deepEqual((await v.keys()).filter((k) => k.includes('orb')), []);
  });
  await env.with(orb(), async (v) => {
    await v.move(46, 46);
    await v.tick(50);
    await v.page.mouse.down();
    await v.move(51, 46); // 5 px: the drag starts and the pending pie is dropped
    await v.move(60, 50);
    await v.move(140, 50); // captured: moves outside the window still count
    await v.page.mouse.up();
    await v.tick(500);
    await v.flush();
    assert.deepEqual((await v.keys()).filter((k) => k !== 'get_config'),
      ['drag_orb', 'drag_orb', 'drag_orb', 'finish_orb_drag']);
    assert.deepEqual((await v.calls('finish_orb_drag'))[0].args, { id: 'hub-1' });
  });
});

test('the pointer resting on the orb after a drag opens no pie until it leaves and comes back', async () => {
  await env.with(orb(), async (v) => {
    // The boundary events a browser reports where the pointer rests once the capture ends.
    const rest = () => v.page.evaluate(() => {
      const orb = document.querySelector('.orb');
      const at = { screenX: window.__lastUp.screenX, screenY: window.__lastUp.screenY };
      orb.dispatchEvent(new PointerEvent('pointerleave', at));
      orb.dispatchEvent(new PointerEvent('pointerenter', at));
    });
    await v.page.evaluate(() => addEventListener('pointerup', (e) => (window.__lastUp = e), true));
    await v.move(46, 46);
    await v.page.mouse.down();
    await v.move(60, 50);
    await v.page.mouse.up();
    await rest();
    await v.tick(500);
    assert.deepEqual(await opens(v), []);
    await v.move(140, 50);
    await v.move(46, 46);
    await v.tick(160);
    assert.deepEqual(await opens(v), [false]);
  });
  // The pointer gone straight from where the drag ended (a pen lifted, the pointer jumped
  // away): its leave there ends the quiet too, and its next arrival rests.
  await env.with(orb(), async (v) => {
    await v.page.evaluate(() => addEventListener('pointerup', (e) => (window.__lastUp = e), true));
    await v.move(46, 46);
    await v.page.mouse.down();
    await v.move(60, 50);
    await v.page.mouse.up();
    await v.page.evaluate(() => {
      const orb = document.querySelector('.orb');
      const { screenX, screenY } = window.__lastUp;
      orb.dispatchEvent(new PointerEvent('pointerleave', { screenX, screenY }));
      orb.dispatchEvent(new PointerEvent('pointerenter', { screenX: screenX - 20, screenY: screenY + 5 }));
    });
    await v.tick(160);
    assert.deepEqual(await opens(v), [false]);
  });
});

test('dropped files are cut to the free room before the host is asked', async () => {
  const fifteen = Array.from({ length: 15 }, (_, i) => `C:\\drop${i}.lnk`);
  const cases = [
    // [entries, meta answers, shortcut_meta calls, added ids or null, pie opened in edit mode]
    [10, [{ value: S('d0') }, { reject: 'Empty path' }], 2, ['d0'], true],
    [12, [{ value: S('d0') }], 0, null, true],
    [3, [{ reject: 'Empty path' }], 9, null, false],
  ];
  for (const [n, metas, asked, added, opened] of cases) {
    await env.with(orb(ring(n), { shortcut_meta: metas, set_hub_items: { value: config([hub([...ring(n), S('d0')])]) } }), async (v) => {
      await v.drop('enter', fifteen);
      assert.equal(await v.page.getAttribute('.orb', 'class'), 'orb files-over');
      await v.drop('drop', fifteen);
      await v.flush();
      assert.equal(await v.page.getAttribute('.orb', 'class'), 'orb');
      const metaCalls = await v.calls('shortcut_meta');
      assert.equal(metaCalls.length, asked, `n=${n}`);
      assert.deepEqual(metaCalls.map((c) => c.args.path), fifteen.slice(0, asked));
      const writes = await v.calls('set_hub_items');
      assert.deepEqual(writes.map((c) => c.args.items.map((x) => x.id).slice(n)), added ? [added] : [], `n=${n}`);
      if (added) assert.equal(writes[0].args.id, 'hub-1');
      assert.deepEqual(await opens(v), opened ? [true] : [], `n=${n}`);
    });
  }
  // A rejected write ends the drop without opening the pie.
  await env.with(orb(ring(1), { shortcut_meta: { value: S('d0') }, set_hub_items: { reject: 'disk full' } }), async (v) => {
    await v.drop('drop', ['C:\\a.lnk']);
    await v.flush();
    assert.equal((await v.calls('set_hub_items')).length, 1);
    assert.deepEqual(await opens(v), []);
  });
});

test('the orb follows the configuration: initial, accent, and dead when its hub goes', async () => {
  await env.with(orb([], {}, '  bob'), async (v) => {
    assert.equal(await v.page.textContent('.orb-disc'), 'B');
    assert.equal(await v.page.evaluate(() => document.querySelector('.orb').style.getPropertyValue('--accent')), '#ff8800');
    await v.event('config-updated', config([hub([], '   ')], { accent: '#00ff00' }));
    assert.equal(await v.page.textContent('.orb-disc'), 'N');
    await v.event('config-updated', config([hub([], 'Other', 'hub-2')]));
    assert.equal(await v.page.getAttribute('#root > div', 'class'), 'orb dead');
    assert.equal(await v.page.locator('.orb > *').count(), 0);
    // A dead orb ignores drops and pointers.
    await v.drop('drop', ['C:\\a.lnk']);
    await v.page.evaluate(() => document.querySelector('.orb').dispatchEvent(new PointerEvent('pointerenter')));
    await v.tick(500);
    assert.deepEqual(await v.keys(), ['get_config']);
  });
  // An update that arrives before the start answer is newer: the answer is dropped.
  await env.with({ label: 'orb-hub-1', answers: { get_config: { defer: true } } }, async (v) => {
    await v.event('config-updated', config([hub([], 'Newer')]));
    await v.settle(0, { value: config([hub([], 'Older')]) });
    await v.flush();
    assert.equal(await v.page.textContent('.orb-disc'), 'N');
  });
  // A failed start leaves the orb dead until an update arrives.
  await env.with({ label: 'orb-hub-1', answers: { get_config: { reject: 'boom' } } }, async (v) => {
    assert.equal(await v.page.getAttribute('#root > div', 'class'), 'orb dead');
    await v.event('config-updated', config([hub([], 'Work')]));
    assert.equal(await v.page.textContent('.orb-disc'), 'W');
  });
});
