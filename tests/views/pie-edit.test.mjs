// The pie in edit mode: adding by dialog and drop with the room rules,
// folders, rename, delete, the context menu, reordering, writes into folders.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, at, CX, CY, shortcut, folder, hub, session, config } from './harness.mjs';

const env = suite({ before, after });
const FULL = 'This ring is full. Add a folder first.';
const NONE = 'No supported shortcuts were selected.';

const S = (name) => shortcut(name, `C:\\${name}.lnk`, name);
const ring = (n) => Array.from({ length: n }, (_, i) => S(`e${i}`));
const editPie = (items, answers = {}, h = hub(items)) => ({
  label: 'pie',
  answers: { get_pie_session: { value: session(h, { edit: true }) }, set_hub_items: { value: config([]) }, ...answers },
});
const meta = (name) => ({ value: S(name) });
const notice = async (v) => ((await v.page.isVisible('.pie-notice')) ? v.page.textContent('.pie-notice') : '');
const lastItems = async (v) => (await v.calls('set_hub_items')).at(-1)?.args.items;
const ids = (items) => items?.map((x) => x.id);
const click = (v, d, deg, opts) => v.page.mouse.click(...at(d, deg), opts);
const menu = (v) => v.page.locator('.ctx li').allTextContents();
const choose = (v, label) => v.page.locator('.ctx li', { hasText: label }).click();

test('the dialog adds as many resolved files as the ring has room for', async () => {
  const cases = [
    // [entries, chosen paths, meta answers, expected notice, added ids]
    [10, ['C:\\x', 'C:\\y', 'C:\\z'], [meta('x'), meta('y'), meta('z')], '2 shortcuts added.', ['x', 'y']],
    [11, 'C:\\x', [meta('x')], '1 shortcut added.', ['x']],
    // Every path is resolved first and the resolved ones are cut to the room.
    [11, ['C:\\bad', 'C:\\y'], [{ reject: 'Empty path' }, meta('y')], '1 shortcut added.', ['y']],
    [3, ['C:\\bad', 'C:\\worse'], [{ reject: 'Empty path' }], NONE, null],
  ];
  for (const [n, chosen, metas, expected, added] of cases) {
    await env.with(editPie(ring(n), { dialog: { value: chosen }, shortcut_meta: metas }), async (v) => {
      await click(v, 120, -360 / (n + 1)); // the add wedge, last, left of wedge 0
      await v.flush();
      const [dialog] = await v.calls('dialog');
      assert.deepEqual(dialog.body, {
        options: {
          multiple: true, directory: false, title: 'Add shortcuts to Nimbrel',
          filters: [{ name: 'Shortcuts and applications', extensions: ['lnk', 'exe', 'url'] }], acceptLabel: 'Add',
        },
      });
      assert.equal(await notice(v), expected, `n=${n}`);
      const items = await lastItems(v);
      assert.deepEqual(items ? ids(items).slice(n) : null, added, `n=${n}`);
      if (added) assert.deepEqual(ids(items).slice(0, n), ids(ring(n)));
    });
  }
});

test('a full ring, a cancelled dialog and failures report as they should', async () => {
  // Twelve entries: no add wedge; the empty-area menu still offers the dialog.
  await env.with(editPie(ring(12), { dialog: { value: ['C:\\x'] }, shortcut_meta: meta('x') }), async (v) => {
    assert.equal(await v.page.locator('path.wedge.plus').count(), 0);
    await click(v, 190, 90, { button: 'right' });
    await choose(v, 'Add shortcuts…');
    await v.flush();
    assert.equal(await notice(v), FULL);
    assert.equal((await v.calls('set_hub_items')).length, 0);
  });
  await env.with(editPie([], { dialog: { value: null } }), async (v) => {
    await click(v, 120, 0);
    await v.flush();
    assert.deepEqual(await v.keys(), ['get_pie_session', 'dialog']);
    assert.equal(await notice(v), '');
  });
  const failures = [
    [{ dialog: { reject: 'no portal' } }, 'Could not open file picker: no portal'],
    [{ dialog: { value: 'C:\\x' }, shortcut_meta: meta('x'), set_hub_items: { reject: 'A ring can hold at most 12 items. Make a subfolder.' } },
      'Could not open file picker: A ring can hold at most 12 items. Make a subfolder.'],
  ];
  for (const [answers, expected] of failures) {
    await env.with(editPie([], answers), async (v) => {
      await v.page.click('.empty-add');
      await v.flush();
      assert.equal(await notice(v), expected);
    });
  }
});

test('drops: overlay only in edit mode, added at the end of the ring, room checked after resolving', async () => {
  await env.with(editPie(ring(11), { shortcut_meta: [{ reject: 'Empty path' }, meta('y'), meta('z')] }), async (v) => {
    await v.drop('enter', ['C:\\bad', 'C:\\y', 'C:\\z']);
    assert.equal(await v.page.isVisible('.drop-overlay'), true);
    await v.drop('over');
    await v.drop('drop', ['C:\\bad', 'C:\\y', 'C:\\z']);
    await v.flush();
    assert.equal(await v.page.isVisible('.drop-overlay'), false);
    assert.equal((await v.calls('shortcut_meta')).length, 3);
    assert.deepEqual(ids(await lastItems(v)), [...ids(ring(11)), 'y']);
    assert.equal(await notice(v), '1 shortcut added.');
  });
  await env.with(editPie(ring(12), { shortcut_meta: meta('x') }), async (v) => {
    await v.drop('drop', ['C:\\x']);
    await v.flush();
    assert.equal(await notice(v), FULL);
  });
  // A failed write after a drop shows nothing.
  await env.with(editPie(ring(2), { shortcut_meta: meta('x'), set_hub_items: { reject: 'disk full' } }), async (v) => {
    await v.drop('drop', ['C:\\x']);
    await v.flush();
    assert.equal(await notice(v), '');
    assert.equal(await v.page.locator('.wedge-name').first().textContent(), 'e0');
  });
  await env.with({ label: 'pie', answers: { get_pie_session: { value: session(hub(ring(2))) } } }, async (v) => {
    await v.drop('enter', ['C:\\x']);
    assert.equal(await v.page.isVisible('.drop-overlay'), false);
    await v.drop('drop', ['C:\\x']);
    await v.flush();
    assert.equal((await v.calls('shortcut_meta')).length, 0);
  });
});

test('a new folder is added last with its rename field open; a blank name becomes "Item"', async () => {
  await env.with(editPie([]), async (v) => {
    await v.page.click('.empty-folder');
    await v.flush();
    const [first] = await v.calls('set_hub_items');
    assert.equal(first.args.items.length, 1);
    const made = first.args.items[0];
    assert.deepEqual({ ...made, id: '' }, { type: 'folder', id: '', name: 'Folder', icon: null, items: [] });
    const input = v.page.locator('.rename input');
    assert.equal(await input.inputValue(), 'Folder');
    assert.equal(await input.evaluate((el) => el === document.activeElement), true);
    await input.fill('   ');
    await input.press('Enter');
    await v.flush();
    const second = await lastItems(v);
    assert.deepEqual(second.map((x) => [x.id, x.name]), [[made.id, 'Item']]);
    assert.equal(await v.page.locator('.rename').count(), 0);
    assert.equal((await v.calls('set_hub_items')).length, 2, 'Enter then blur commits once');
  });
  // With twelve entries "New folder" does nothing.
  await env.with(editPie(ring(12)), async (v) => {
    await click(v, 190, 90, { button: 'right' });
    await choose(v, 'New folder');
    await v.flush();
    assert.equal((await v.calls('set_hub_items')).length, 0);
  });
});

test('renaming the hub: 24 characters at most, blank becomes "Hub", a rejection keeps the field', async () => {
  await env.with(editPie(ring(2), { rename_hub: [{ reject: 'Unknown hub hub-1' }, { value: config([]) }] }), async (v) => {
    await click(v, 30, 0); // the centre at the top level
    const input = v.page.locator('.rename input');
    assert.equal(await input.inputValue(), 'Work');
    await input.fill('');
    await input.pressSequentially('x'.repeat(30));
    assert.equal(await input.inputValue(), 'x'.repeat(24));
    await input.fill('  ');
    await input.press('Enter');
    await v.flush();
    assert.deepEqual((await v.calls('rename_hub'))[0].args, { id: 'hub-1', name: 'Hub' });
    assert.equal(await input.inputValue(), '  ', 'the field stays open with its text');
    await input.press('Enter');
    await v.flush();
    assert.equal(await v.page.locator('.rename').count(), 0);
    assert.equal(await v.page.textContent('.center-title'), 'Hub');
  });
  // Escape closes the field without committing, and closes the pie.
  await env.with(editPie(ring(2)), async (v) => {
    await click(v, 30, 0);
    await v.page.locator('.rename input').fill('New');
    await v.page.keyboard.press('Escape');
    await v.flush();
    assert.deepEqual((await v.keys()).filter((k) => k !== 'get_icon'), ['get_pie_session', 'close_pie']);
    assert.equal(await v.page.locator('.rename').count(), 0);
  });
});

test('a hub name stops at the host\'s 24 characters and says so; an entry\'s name does not', async () => {
  const cases = [
    // [typed, then pasted at the caret, kept]
    ['x'.repeat(30), '', 'x'.repeat(24)],
    ['\u{1F600}'.repeat(30), '', '\u{1F600}'.repeat(24)], // characters, not UTF-16 units
    ['Planning and reviews', ' for the quarter', 'Planning and reviews for'],
  ];
  for (const [typed, pasted, kept] of cases) {
    await env.with(editPie(ring(2), { rename_hub: { value: config([]) } }), async (v) => {
      await click(v, 30, 0);
      const input = v.page.locator('.rename input');
      await input.fill('');
      await v.page.keyboard.insertText(typed.slice(0, 2));
      assert.equal(await notice(v), '');
      for (const ch of Array.from(typed).slice(2)) await v.page.keyboard.insertText(ch);
      if (pasted) await v.page.keyboard.insertText(pasted);
      assert.equal(await input.inputValue(), kept);
      assert.equal(await notice(v), 'Hub names stop at 24 characters.');
      await input.press('Enter');
      await v.flush();
      assert.deepEqual((await v.calls('rename_hub'))[0].args, { id: 'hub-1', name: kept });
      // The hint is no error: it goes by itself.
      await v.tick(5000);
      assert.equal(await notice(v), '');
    });
  }
  await env.with(editPie(ring(2)), async (v) => {
    await click(v, 120, 0, { button: 'right' });
    await choose(v, 'Rename');
    const input = v.page.locator('.rename input');
    await input.fill('');
    await input.pressSequentially('y'.repeat(30));
    assert.equal(await input.inputValue(), 'y'.repeat(30));
    assert.equal(await notice(v), '');
  });
});

test('the context menu offers what its target allows', async () => {
  const items = [S('A'), folder('Tools', [], 'F'), S('C')];
  // Wedges with the add wedge: 0 A (up), 1 Tools (right), 2 C (down), 3 add (left).
  await env.with(editPie(items), async (v) => {
    const cases = [
      [30, 0, ['Rename hub', 'Delete hub', 'Done']],
      [120, 0, ['Rename', 'Delete', 'Move to folder…']],
      [120, 90, ['Rename', 'Delete', 'Open folder', 'Move to folder…']],
      [120, 270, ['New folder']],
      [60, 0, ['Add shortcuts…', 'New folder', 'Done']], // the rim
      [120, 45, ['Add shortcuts…', 'New folder', 'Done']], // a gap
      [185, 0, ['Add shortcuts…', 'New folder', 'Done']],
    ];
    for (const [d, deg, expected] of cases) {
      await click(v, d, deg, { button: 'right' });
      assert.deepEqual(await menu(v), expected, `d=${d} deg=${deg}`);
    }
    // The menu opens at the pointer; where it would run past the window, on the
    // pointer's other side. A click elsewhere closes it.
    const room = await v.page.evaluate(() => [innerWidth, innerHeight]);
    for (const [d, deg, flipped] of [[120, 270, ''], [120, 90, 'x'], [185, 180, 'y']]) {
      const [px, py] = at(d, deg);
      await click(v, d, deg, { button: 'right' });
      const b = await v.page.locator('.ctx').boundingBox();
      const where = `d=${d} deg=${deg}`;
      assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= room[0] && b.y + b.height <= room[1], where);
      assert.equal(Math.round(flipped.includes('x') ? b.x + b.width : b.x), Math.round(px), where);
      assert.equal(Math.round(flipped.includes('y') ? b.y + b.height : b.y), Math.round(py), where);
    }
    await click(v, 120, 90, { button: 'right' });
    await choose(v, 'Open folder');
    assert.equal(await v.page.textContent('.center-title'), 'Tools');
    assert.equal(await v.page.locator('.ctx').count(), 0);
  });
  // An empty ring: the single layout wedge is the add wedge; its bottom gap is empty area.
  await env.with(editPie([]), async (v) => {
    await click(v, 140, 180, { button: 'right' });
    assert.deepEqual(await menu(v), ['Add shortcuts…', 'New folder', 'Done']);
    await click(v, 140, 0, { button: 'right' });
    assert.deepEqual(await menu(v), ['New folder']);
  });
  // View mode opens no menu and still cancels the web view's own.
  await env.with({ label: 'pie', answers: { get_pie_session: { value: session(hub(items)) } } }, async (v) => {
    const prevented = await v.page.evaluate(([x, y]) => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 });
      document.elementFromPoint(x, y).dispatchEvent(e);
      return e.defaultPrevented;
    }, at(120, 0));
    assert.equal(prevented, true);
    assert.equal(await v.page.locator('.ctx').count(), 0);
  });
});

test('deleting: an entry without asking, the hub with close at once', async () => {
  const tools = folder('Tools', [S('deep'), folder('Sub', [S('deeper')], 'G')], 'F');
  await env.with(editPie([S('A'), tools, S('C')]), async (v) => {
    await click(v, 120, 120, { button: 'right' }); // Tools, a folder with a subtree
    await choose(v, 'Delete');
    await v.flush();
    assert.deepEqual(ids(await lastItems(v)), ['A', 'C']);
  });
  await env.with(editPie([S('A')], { delete_hub: { defer: true } }), async (v) => {
    await click(v, 30, 0, { button: 'right' });
    await choose(v, 'Delete hub');
    await v.flush();
    assert.deepEqual((await v.calls()).filter((c) => c.key.endsWith('_hub') || c.key === 'close_pie'),
      [{ kind: 'invoke', key: 'delete_hub', args: { id: 'hub-1' } }, { kind: 'invoke', key: 'close_pie', args: {} }]);
  });
});

test('reordering [A, B, C, D] by dragging one wedge onto another', async () => {
  // Five wedges with the add wedge, 72° apart: A 0°, B 72°, C 144°, D 216°, add 288°.
  const cases = [
    [0, 2, 'BACD'],
    [3, 1, 'ADBC'],
    [0, 1, null],
    [0, 4, 'BCDA'],
  ];
  for (const [from, to, expected] of cases) {
    await env.with(editPie(['A', 'B', 'C', 'D'].map(S)), async (v) => {
      await v.page.mouse.move(...at(110, from * 72));
      await v.page.mouse.down();
      await v.page.mouse.move(...at(110, to * 72), { steps: 4 });
      await v.page.mouse.up();
      await v.flush();
      const items = await lastItems(v);
      assert.equal(items ? ids(items).join('') : null, expected, `${from} onto ${to}`);
    });
  }
  // Press and release count only on the drawn shape: the hit annulus beyond 160 does not.
  await env.with(editPie(['A', 'B', 'C', 'D'].map(S)), async (v) => {
    await v.page.mouse.move(...at(170, 0));
    await v.page.mouse.down();
    await v.page.mouse.move(...at(110, 144), { steps: 4 });
    await v.page.mouse.up();
    await v.flush();
    assert.equal((await v.calls('set_hub_items')).length, 0);
  });
});

test('inside a folder every write replaces only that ring in the hub tree', async () => {
  const inner = [S('x'), S('y')];
  const tools = folder('Tools', inner, 'F');
  const tree = [S('A'), tools, S('C')];
  await env.with(editPie(tree, { shortcut_meta: meta('z') }), async (v) => {
    await click(v, 120, 90); // a click on a folder opens it in edit mode too
    assert.equal(await v.page.textContent('.center-kicker'), 'Back');
    await click(v, 120, 0, { button: 'right' }); // x
    await choose(v, 'Delete');
    await v.flush();
    const afterDelete = await lastItems(v);
    assert.deepEqual(afterDelete, [tree[0], { ...tools, items: [inner[1]] }, tree[2]]);
    await v.drop('drop', ['C:\\z.lnk']);
    await v.flush();
    assert.deepEqual(ids((await lastItems(v))[1].items), ['y', 'z']);
    assert.deepEqual(ids(await lastItems(v)), ['A', 'F', 'C']);
  });
});

test('a new session closes the menu and the rename field and clears the notice', async () => {
  await env.with(editPie(ring(12), { shortcut_meta: meta('x') }), async (v) => {
    await v.drop('drop', ['C:\\x']);
    await v.flush();
    assert.equal(await notice(v), FULL);
    await click(v, 120, 0, { button: 'right' });
    await v.event('pie-session', session(hub(ring(1)), { edit: true }));
    assert.deepEqual([await notice(v), await v.page.locator('.ctx').count()], ['', 0]);
    await click(v, 30, 0);
    assert.equal(await v.page.locator('.rename').count(), 1);
    await v.event('pie-session', session(hub(ring(1)), { edit: true }));
    assert.equal(await v.page.locator('.rename').count(), 0);
    assert.equal((await v.calls('rename_hub')).length, 0, 'the field closes without committing');
  });
});

test('a reorder mark ends with the press that made it, however the press ends', async () => {
  // Wedges: A 0°, B 72°, C 144°, D 216°, add 288°.
  const press = async (v) => {
    await v.page.mouse.move(...at(110, 0));
    await v.page.mouse.down();
  };
  const ends = [
    ['released on the centre', async (v) => { await v.page.mouse.move(...at(20, 0), { steps: 3 }); await v.page.mouse.up(); }],
    ['released on the rim of a wedge, past its drawn shape', async (v) => { await v.page.mouse.move(...at(170, 144), { steps: 3 }); await v.page.mouse.up(); }],
    ['released outside the window', async (v) => { await v.page.mouse.move(200, -40, { steps: 3 }); await v.page.mouse.up(); }],
    ['cancelled', async (v) => {
      await v.page.evaluate(() => document.querySelector('.pie-root').dispatchEvent(new PointerEvent('pointercancel', { bubbles: true })));
      await v.page.mouse.up();
    }],
    ['cut by a new session', async (v) => {
      await v.event('pie-session', session(hub(['A', 'B', 'C', 'D'].map(S)), { edit: true }));
      await v.page.mouse.move(...at(110, 144), { steps: 3 });
      await v.page.mouse.up();
    }],
  ];
  for (const [how, end] of ends) {
    await env.with(editPie(['A', 'B', 'C', 'D'].map(S), { dialog: { value: null } }), async (v) => {
      await press(v);
      await end(v);
      await v.flush();
      assert.equal(await v.page.locator('.insert-mark[visibility=visible]').count(), 0, how);
      // "Add files" opens the dialog instead of moving the old entry last.
      await click(v, 120, 288);
      await v.flush();
      assert.deepEqual([(await v.calls('dialog')).length, (await v.calls('set_hub_items')).length], [1, 0], how);
      // The next session, in view mode, launches on a click.
      await v.event('pie-session', session(hub(['A', 'B', 'C', 'D'].map(S))));
      await click(v, 120, 144);
      await v.flush();
      assert.deepEqual((await v.calls('launch_path')).map((c) => c.args.path), ['C:\\C.lnk'], how);
    });
  }
  // A release past the drawn shape of a folder does not open it either.
  await env.with(editPie([S('A'), folder('Tools', [], 'F'), S('C')]), async (v) => {
    await press(v);
    await v.page.mouse.move(...at(170, 90), { steps: 3 });
    await v.page.mouse.up();
    await v.flush();
    assert.equal(await v.page.textContent('.center-title'), 'Work');
  });
});

test('while an entry is dragged, a mark shows where it would land', async () => {
  await env.with(editPie(['A', 'B', 'C', 'D'].map(S)), async (v) => {
    const mark = () => v.page.evaluate(() => {
      const m = document.querySelector('.insert-mark');
      if (m.getAttribute('visibility') !== 'visible') return null;
      return ['x2', 'y2'].map((k) => Math.round(Number(m.getAttribute(k))));
    });
    const deg = async (d) => {
      await v.page.mouse.move(...at(110, d), { steps: 2 });
      return mark();
    };
    await v.page.mouse.move(...at(110, 0));
    assert.equal(await mark(), null, 'nothing before a press');
    await v.page.mouse.down();
    // Over C the mark sits in the gap between B and C, at the outer edge of the drawn ring.
    assert.deepEqual(await deg(144), at(158, 108).map(Math.round));
    // Before the add wedge: the entry would go last.
    assert.deepEqual(await deg(288), at(158, 252).map(Math.round));
    // Its own wedge and the next one would change nothing: no mark.
    assert.equal(await deg(0), null);
    assert.equal(await deg(72), null);
    assert.equal(await deg(36), null, 'a gap');
    await deg(144);
    await v.page.mouse.up();
    assert.equal(await mark(), null, 'gone with the release');
    assert.deepEqual(ids(await lastItems(v)), ['B', 'A', 'C', 'D']);
  });
});

test('the rename field opens on the whole name and leaves an untouched name alone', async () => {
  const long = 'Project plan for the spring 😀 launch (final).odt';
  assert.ok(long.length > 32);
  await env.with(editPie([S('A'), { ...S('L'), name: long }]), async (v) => {
    await click(v, 120, 120, { button: 'right' });
    await choose(v, 'Rename');
    const input = v.page.locator('.rename input');
    assert.equal(await input.inputValue(), long);
    await click(v, 185, 300); // elsewhere: the field loses the focus and commits
    await v.flush();
    assert.equal(await v.page.locator('.rename').count(), 0);
    assert.equal((await v.calls('set_hub_items')).length, 0, 'an untouched name is not rewritten');
    // Typing cannot make it longer; deleting still works and saves the rest.
    await click(v, 120, 120, { button: 'right' });
    await choose(v, 'Rename');
    await input.press('End');
    await input.pressSequentially('xyz');
    assert.equal(await input.inputValue(), long);
    await input.press('Backspace');
    await input.press('Enter');
    await v.flush();
    await v.flush();
    assert.equal((await lastItems(v))[1].name, long.slice(0, -1));
  });
  // The hub's name likewise: opened and left, nothing is sent.
  await env.with(editPie(ring(2)), async (v) => {
    await click(v, 30, 0);
    await v.page.locator('.rename input').press('Enter');
    await v.flush();
    assert.equal((await v.calls('rename_hub')).length, 0);
    assert.equal(await v.page.locator('.rename').count(), 0);
  });
});

test('a deleted entry can be put back where it was for a few seconds', async () => {
  const undo = (v) => v.page.click('.pie-notice .notice-action');
  const deleteAt = async (v, deg) => {
    await click(v, 120, deg, { button: 'right' });
    await choose(v, 'Delete');
    await v.flush();
  };
  const before = [S('A'), S('B'), S('C')];
  await env.with(editPie(before), async (v) => {
    await deleteAt(v, 90); // B
    assert.equal(await notice(v), 'Deleted ‘B’. Undo');
    await v.tick(5999);
    await undo(v);
    await v.flush();
    assert.deepEqual(await lastItems(v), before, 'the earlier items, exactly');
    assert.equal(await notice(v), '');
    assert.deepEqual(await v.page.locator('.wedge-name').allTextContents(), ['A', 'B', 'C', 'Add files']);
  });
  await env.with(editPie(before), async (v) => {
    await deleteAt(v, 90);
    await v.tick(6000);
    assert.equal(await notice(v), '', 'the offer goes after six seconds');
  });
  // Inside a folder, with a change made in between: it goes back into that ring, the change kept.
  const tools = folder('Tools', [S('x'), S('y')], 'F');
  await env.with(editPie([S('A'), tools], { shortcut_meta: meta('z') }), async (v) => {
    await click(v, 120, 120); // open Tools
    await deleteAt(v, 0); // x
    await v.drop('drop', ['C:\\z.lnk']);
    await v.flush();
    await v.page.evaluate(() => 0);
    // The drop's notice replaced the offer; delete again to get one.
    await deleteAt(v, 0); // y
    await undo(v);
    await v.flush();
    const items = await lastItems(v);
    assert.deepEqual(ids(items), ['A', 'F']);
    assert.deepEqual(ids(items[1].items), ['y', 'z']);
  });
  // A refused undo says why; a new session drops the offer.
  await env.with(editPie(before, { set_hub_items: [{ value: config([]) }, { reject: 'disk full' }, { value: config([]) }] }), async (v) => {
    await deleteAt(v, 0);
    await undo(v);
    await v.flush();
    assert.equal(await notice(v), 'Could not undo: disk full');
    await deleteAt(v, 0);
    assert.equal(await notice(v), 'Deleted ‘B’. Undo');
    await v.event('pie-session', session(hub(before), { edit: true }));
    assert.equal(await notice(v), '');
  });
});

test('a notice of success fades after about 4 s; one that reports an error stays', async () => {
  const three = { dialog: { value: ['C:\\x', 'C:\\y', 'C:\\z'] }, shortcut_meta: [meta('x'), meta('y'), meta('z')] };
  await env.with(editPie(ring(3), three), async (v) => {
    await click(v, 120, -90); // the add wedge
    await v.flush();
    assert.equal(await notice(v), '3 shortcuts added.');
    await v.tick(3500);
    assert.equal(await notice(v), '3 shortcuts added.');
    await v.tick(500);
    assert.equal(await notice(v), '');
  });
  await env.with(editPie(ring(12), { dialog: { value: ['C:\\x'] }, shortcut_meta: meta('x') }), async (v) => {
    await click(v, 190, 90, { button: 'right' });
    await choose(v, 'Add shortcuts…');
    await v.flush();
    await v.tick(60_000);
    assert.equal(await notice(v), FULL);
  });
});

test('a notice sits clear of the ring\'s rim, inside the window, whatever the ring holds', async () => {
  const long = 'the desktop portal did not answer in time, so no file could be chosen this time round';
  const cases = [
    // [entries, centre y, the dialog's error]
    [0, 185, 'no portal'],
    [5, 180, long],
    [12, 185, long],
  ];
  for (const [n, centerY, error] of cases) {
    const h = hub(ring(n));
    await env.with({ ...editPie(ring(n), { dialog: { reject: error } }), answers: {
      get_pie_session: { value: session(h, { edit: true, centerY }) }, dialog: { reject: error },
    } }, async (v) => {
      await v.page.mouse.click(200 + 190, centerY, { button: 'right' });
      await choose(v, 'Add shortcuts…');
      await v.flush();
      assert.equal(await notice(v), `Could not open file picker: ${error}`);
      const b = await v.page.locator('.pie-notice').boundingBox();
      // The rect's nearest point to the centre lies beyond the glass disc.
      const nx = Math.max(b.x, Math.min(200, b.x + b.width));
      const ny = Math.max(b.y, Math.min(centerY, b.y + b.height));
      assert.ok(Math.hypot(nx - 200, ny - centerY) > 179, `n=${n}: ${JSON.stringify(b)}`);
      assert.ok(b.x >= 0 && b.x + b.width <= 400 && b.y + b.height <= 430, `n=${n}: ${JSON.stringify(b)}`);
      // And the window's shape takes it in.
      const shape = (await v.shapes()).at(-1);
      assert.ok(shape.rects.some((r) => r.x <= b.x && r.y <= b.y
        && r.x + r.width >= b.x + b.width && r.y + r.height >= Math.min(430, b.y + b.height)), JSON.stringify(shape));
    });
  }
});

// [A, Tools [x, y], C] with the add wedge: A 0°, Tools 90°, C 180°, add 270°.
const moving = () => [S('A'), folder('Tools', [S('x'), S('y')], 'F'), S('C')];
const shapeOf = (items) => items.map((e) => (e.type === 'folder' ? `${e.id}(${shapeOf(e.items)})` : e.id)).join(' ');
const drag = async (v, from, ...stops) => {
  await v.move(...from);
  await v.page.mouse.down();
  for (const stop of stops) {
    if (typeof stop === 'number') await v.tick(stop);
    else await v.move(...stop);
  }
  await v.page.mouse.up();
  await v.flush();
};

test('an entry dragged onto a folder and held there goes into it, where it is dropped', async () => {
  const cases = [
    // [dropped at, inside Tools (x 0°, y 120°, add 240°); tree written]
    [at(110, 120), 'A F(x A y) C'.slice(2)], // before y
    [at(110, 240), 'F(x y A) C'], // the add wedge: last
  ];
  for (const [drop, expected] of cases) {
    await env.with(editPie(moving()), async (v) => {
      await v.move(...at(110, 0));
      await v.page.mouse.down();
      await v.move(...at(110, 90));
      await v.tick(249);
      assert.equal(await v.page.textContent('.center-title'), 'Work', 'not before the dwell time');
      await v.tick(1);
      assert.equal(await v.page.textContent('.center-title'), 'Tools');
      await v.move(...drop);
      await v.page.mouse.up();
      await v.flush();
      const writes = await v.calls('set_hub_items');
      assert.deepEqual(writes.map((c) => shapeOf(c.args.items)), [expected]);
      // The release only moved: no dialog opens on the add wedge, and the view stays in Tools.
      assert.deepEqual((await v.keys()).filter((k) => k === 'dialog'), []);
      assert.equal(await v.page.getAttribute('.wedge-labels', 'aria-label'), 'Tools');
      assert.ok((await v.page.locator('.wedge-name').allTextContents()).includes('A'));
    });
  }
  // A folder carried over its own wedge, or a pointer that carries nothing, opens no folder.
  await env.with(editPie(moving()), async (v) => {
    await v.move(...at(110, 90));
    await v.page.mouse.down();
    await v.move(...at(120, 92));
    await v.tick(1000);
    assert.equal(await v.page.textContent('.center-kicker'), 'Edit');
    await v.move(...at(110, 200));
    await v.page.mouse.up();
    await v.move(...at(110, 90));
    await v.tick(1000);
    assert.equal(await v.page.textContent('.center-kicker'), 'Edit');
  });
});

test('an entry dropped on the centre inside a folder moves one level up, and the view with it', async () => {
  await env.with(editPie(moving()), async (v) => {
    await click(v, 120, 90); // open Tools
    await drag(v, at(110, 0), at(60, 10), [CX, CY]); // x onto the centre
    assert.deepEqual((await v.calls('set_hub_items')).map((c) => shapeOf(c.args.items)), ['A F(y) C x']);
    assert.equal(await v.page.textContent('.center-kicker'), 'Edit');
    assert.equal(await v.page.textContent('.center-title'), 'Work');
  });
  // Carried into a folder and dropped on its centre, an entry stays where it was.
  await env.with(editPie(moving()), async (v) => {
    await drag(v, at(110, 0), at(110, 90), 250, [CX, CY]);
    assert.equal((await v.calls('set_hub_items')).length, 0);
    assert.equal(await v.page.textContent('.center-title'), 'Work');
  });
  // At the top level the centre is no drop target.
  await env.with(editPie(moving()), async (v) => {
    await drag(v, at(110, 0), [CX, CY]);
    assert.deepEqual((await v.keys()).filter((k) => k !== 'get_icon'), ['get_pie_session']);
    assert.equal(await v.page.locator('.rename').count(), 0);
  });
});

test('a move into a full ring is refused with its reason and changes nothing', async () => {
  const full = folder('Tools', ring(12), 'F');
  await env.with(editPie([S('A'), full, S('C')]), async (v) => {
    await drag(v, at(110, 0), at(110, 90), 250, at(110, 30));
    assert.equal(await v.page.getAttribute('.wedge-labels', 'aria-label'), 'Tools');
    assert.equal((await v.calls('set_hub_items')).length, 0);
    assert.equal(await notice(v), '\u2018Tools\u2019 is full. A ring holds at most 12 items.');
    await v.tick(30_000);
    assert.equal(await notice(v), '\u2018Tools\u2019 is full. A ring holds at most 12 items.', 'an error stays');
  });
  // Out of a folder into a full top ring, by the menu.
  await env.with(editPie([...ring(11), folder('Tools', [S('x')], 'F')]), async (v) => {
    await click(v, 120, 330); // Tools, the last of twelve (no add wedge)
    await click(v, 120, 0, { button: 'right' });
    await choose(v, 'Move to folder…');
    await choose(v, 'Top ring');
    await v.flush();
    assert.equal((await v.calls('set_hub_items')).length, 0);
    assert.equal(await notice(v), 'The top ring is full. A ring holds at most 12 items.');
  });
});

test('"Move to folder…" offers every folder and the top ring, never the entry\'s own subtree', async () => {
  const deep = folder('Deep', [S('d')], 'D');
  const tree = () => [S('A'), folder('Tools', [S('x'), deep], 'F'), S('C')];
  const cases = [
    // [wedge degrees, choices, choice, tree written]
    [0, ['Top ring', 'Tools', 'Tools \u203a Deep', 'New folder'], 'Tools \u203a Deep', 'F(x D(d A)) C'],
    [90, ['Top ring', 'New folder'], null, null], // Tools itself: not into itself or Deep
  ];
  for (const [deg, choices, choice, expected] of cases) {
    await env.with(editPie(tree()), async (v) => {
      await click(v, 120, deg, { button: 'right' });
      await choose(v, 'Move to folder…');
      assert.deepEqual(await menu(v), choices);
      // Where it already is can be seen, not chosen.
      assert.equal(await v.page.locator('.ctx li', { hasText: 'Top ring' }).getAttribute('aria-disabled'), 'true');
      await v.page.locator('.ctx li', { hasText: 'Top ring' }).click({ force: true });
      assert.deepEqual(await menu(v), choices);
      if (choice) {
        await choose(v, choice);
        await v.flush();
        assert.deepEqual((await v.calls('set_hub_items')).map((c) => shapeOf(c.args.items)), [expected]);
        assert.equal(await v.page.locator('.ctx').count(), 0);
      } else {
        assert.equal((await v.calls('set_hub_items')).length, 0);
      }
    });
  }
  // From inside a folder, out to the top ring, last.
  await env.with(editPie(tree()), async (v) => {
    await click(v, 120, 90);
    await click(v, 120, 0, { button: 'right' }); // x
    await choose(v, 'Move to folder…');
    await choose(v, 'Top ring');
    await v.flush();
    assert.deepEqual((await v.calls('set_hub_items')).map((c) => shapeOf(c.args.items)), ['A F(D(d)) C x']);
  });
});

test('on a full ring an entry can still go into a new folder, which takes its place', async () => {
  await env.with(editPie(ring(12)), async (v) => {
    await click(v, 120, 30, { button: 'right' }); // e1
    await choose(v, 'Move to folder…');
    await choose(v, 'New folder');
    await v.flush();
    const items = await lastItems(v);
    assert.equal(items.length, 12);
    assert.equal(items[1].type, 'folder');
    assert.equal(items[1].name, 'Folder');
    assert.deepEqual(ids(items[1].items), ['e1']);
    assert.deepEqual(ids(items.filter((_, i) => i !== 1)), ids(ring(12)).filter((id) => id !== 'e1'));
    assert.equal(await v.page.locator('.rename input').inputValue(), 'Folder');
  });
});
