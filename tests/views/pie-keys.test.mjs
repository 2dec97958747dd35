// The pie by keyboard: moving round the ring, the number row by physical key,
// activating, stepping back, the editor's keys and its context menu, and the
// focus ring that marks the hot wedge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, shortcut, folder, hub, session, config } from './harness.mjs';

const env = suite({ before, after });
const S = (name) => shortcut(name, `C:\\${name}.lnk`, name);
const A = S('Alpha');
const B = S('Beta');
const C = S('Gamma');
const F = folder('Tools', [S('Inner'), S('Other')], 'tools');

const pie = (items, extra = {}, answers = {}) => ({
  label: 'pie',
  answers: {
    get_pie_session: { value: session(hub(items), extra) },
    set_hub_items: { value: config([]) },
    ...answers,
  },
});
const hot = (v) => v.page.evaluate(() => {
  const wedges = [...document.querySelectorAll('path.wedge')];
  const index = wedges.findIndex((w) => w.classList.contains('hot'));
  return index < 0 ? null : index;
});
const press = async (v, ...keys) => {
  for (const key of keys) await v.page.keyboard.press(key);
  await v.flush();
};
// A key as a layout other than US types it: `key` is the character, `code`
// the physical key. Sent through the browser's own input pipeline.
async function pressAs(v, { key, code, shift = false, ctrl = false }) {
  const cdp = await v.page.context().newCDPSession(v.page);
  const modifiers = (shift ? 8 : 0) | (ctrl ? 2 : 0);
  const base = { key, code, modifiers, windowsVirtualKeyCode: key.length === 1 ? key.toUpperCase().charCodeAt(0) : 0 };
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: ctrl ? '' : key, ...base });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  await cdp.detach();
  await v.flush();
}
const launched = async (v) => (await v.calls('launch_path')).map((c) => c.args.path);
const title = (v) => v.page.textContent('.center-title');

test('arrows, Home and End walk the ring in angle order and wrap round', async () => {
  // From nowhere forward starts at wedge 0 (straight up) and back at the last.
  const cases = [
    [['ArrowRight'], 0],
    [['ArrowDown'], 0],
    [['ArrowLeft'], 3],
    [['ArrowUp'], 3],
    [['ArrowRight', 'ArrowRight', 'ArrowDown'], 2],
    [['ArrowRight', 'ArrowLeft'], 3],
    [['End', 'ArrowRight'], 0],
    [['End', 'Home'], 0],
    [['Home', 'End'], 3],
  ];
  await env.with(pie([A, B, C, F]), async (v) => {
    for (const [keys, expected] of cases) {
      await v.event('pie-session', session(hub([A, B, C, F])));
      await press(v, ...keys);
      assert.equal(await hot(v), expected, keys.join(' '));
    }
    // The menu follows: its active item is the hot wedge, named after the entry.
    const active = await v.page.evaluate(() => {
      const menu = document.querySelector('[role=menu]');
      return { focused: document.activeElement === menu, item: document.getElementById(menu.getAttribute('aria-activedescendant'))?.getAttribute('aria-label') };
    });
    assert.deepEqual(active, { focused: true, item: 'Tools' });
    assert.deepEqual(await launched(v), []);
  });
});

test('Enter and Space activate the hot wedge as a click would; Backspace steps back out', async () => {
  for (const key of ['Enter', ' ']) {
    await env.with(pie([A, B, C, F]), async (v) => {
      await press(v, 'ArrowRight', 'ArrowRight', key === ' ' ? 'Space' : key);
      assert.deepEqual(await launched(v), ['C:\\Beta.lnk'], `key ${JSON.stringify(key)}`);
      assert.equal((await v.calls('close_pie')).length, 1, 'closed once launched');
    });
  }
  await env.with(pie([A, B, C, F]), async (v) => {
    await press(v, 'End', 'Enter');
    assert.equal(await title(v), 'Tools');
    assert.equal(await hot(v), 0, 'keys go on from the folder\'s first entry');
    assert.equal(await v.page.textContent('.center-kicker'), 'Back');
    await press(v, 'ArrowRight', 'Enter');
    assert.deepEqual(await launched(v), ['C:\\Other.lnk']);
  });
  await env.with(pie([A, B, C, F]), async (v) => {
    await press(v, 'End', 'Enter', 'Backspace');
    assert.equal(await title(v), 'Work');
    assert.equal(await hot(v), 3, 'back on the folder that was left');
    // At the top level there is nothing to step back to: the pie stays.
    await press(v, 'Backspace');
    assert.equal((await v.calls('close_pie')).length, 0);
    // Enter with nothing hot does nothing.
    await v.event('pie-session', session(hub([A, B])));
    await press(v, 'Enter');
    assert.deepEqual([await launched(v), (await v.calls('close_pie')).length], [[], 0]);
  });
});

test('the number row picks wedges by physical key, whatever the layout types', async () => {
  const twelve = Array.from({ length: 12 }, (_, i) => S(`e${i}`));
  // AZERTY: the unshifted number row types & é " ' ( - è _ ç à ) =.
  const cases = [
    [{ key: '&', code: 'Digit1' }, 'e0'],
    [{ key: 'é', code: 'Digit2' }, 'e1'],
    [{ key: '1', code: 'Digit1', shift: true }, 'e0'], // AZERTY's digits need Shift
    [{ key: 'ç', code: 'Digit9' }, 'e8'],
    [{ key: 'à', code: 'Digit0' }, 'e9'],
    [{ key: ')', code: 'Minus' }, 'e10'],
    [{ key: '=', code: 'Equal' }, 'e11'],
    [{ key: '1', code: 'Numpad1' }, null], // only the number row
    [{ key: '&', code: 'Digit1', ctrl: true }, null], // the system's, not ours
  ];
  for (const [keyEvent, expected] of cases) {
    await env.with(pie(twelve), async (v) => {
      await pressAs(v, keyEvent);
      assert.deepEqual(await launched(v), expected ? [`C:\\${expected}.lnk`] : [], JSON.stringify(keyEvent));
    });
  }
  // Beyond the ring a number does nothing; on a folder it opens it.
  await env.with(pie([A, F]), async (v) => {
    await pressAs(v, { key: '(', code: 'Digit5' });
    assert.deepEqual([await launched(v), await hot(v)], [[], null]);
    await pressAs(v, { key: 'é', code: 'Digit2' });
    assert.equal(await title(v), 'Tools');
  });
});

test('in the editor the keys point, Enter adds on the add wedge, F2 renames, Delete deletes', async () => {
  // [A, B, F] and the add wedge: arrows reach all four, numbers only point.
  await env.with(pie([A, B, F], { edit: true }, { dialog: { value: null } }), async (v) => {
    await press(v, 'ArrowLeft');
    assert.equal(await hot(v), 3, 'the add wedge is last');
    await pressAs(v, { key: '&', code: 'Digit1' });
    assert.equal(await hot(v), 0);
    await press(v, 'Enter', 'Space');
    assert.deepEqual([await launched(v), (await v.calls('dialog')).length], [[], 0], 'a shortcut does nothing here');
    await press(v, 'End', 'Enter');
    assert.equal((await v.calls('dialog')).length, 1);
    await press(v, 'Home', 'ArrowRight', 'ArrowRight', 'Enter');
    assert.equal(await title(v), 'Tools', 'a folder opens in the editor too');
  });
  // F2 renames the hot entry; typed keys stay in the field.
  await env.with(pie([A, B, F], { edit: true }), async (v) => {
    await press(v, 'ArrowRight', 'ArrowRight', 'F2');
    const field = v.page.getByRole('textbox', { name: 'New name for Beta' });
    assert.equal(await field.inputValue(), 'Beta');
    await press(v, 'End', 'Backspace', 'Delete', 'ArrowLeft', 'Home', 'Space', 'Digit1');
    assert.equal(await field.inputValue(), ' 1Bet');
    assert.equal((await v.calls('set_hub_items')).length, 0);
    await press(v, 'Enter');
    assert.deepEqual((await v.calls('set_hub_items'))[0].args.items.map((x) => x.name), ['Alpha', '1Bet', 'Tools']);
    // The ring has the focus back and the keys go on.
    await press(v, 'ArrowRight');
    assert.equal(await hot(v), 2);
  });
  // F2 with nothing hot renames the hub, as the centre does.
  await env.with(pie([A], { edit: true }), async (v) => {
    await press(v, 'F2');
    assert.equal(await v.page.getByRole('textbox', { name: 'Hub name' }).inputValue(), 'Work');
  });
  // Delete removes the hot entry and offers the same undo as the menu's Delete.
  await env.with(pie([A, B, F], { edit: true }), async (v) => {
    await press(v, 'Delete');
    assert.equal((await v.calls('set_hub_items')).length, 0, 'nothing hot, nothing deleted');
    await press(v, 'End', 'Delete');
    assert.equal((await v.calls('set_hub_items')).length, 0, 'the add wedge is no entry');
    await press(v, 'Home', 'ArrowRight', 'Delete');
    assert.deepEqual((await v.calls('set_hub_items'))[0].args.items.map((x) => x.id), ['Alpha', 'tools']);
    assert.equal(await v.page.textContent('.pie-notice'), 'Deleted \u2018Beta\u2019. Undo');
  });
  // None of the editor's keys act in view mode.
  await env.with(pie([A, B]), async (v) => {
    await press(v, 'ArrowRight', 'F2', 'Delete', 'ContextMenu');
    await pressAs(v, { key: 'F10', code: 'F10', shift: true });
    assert.deepEqual(await v.page.evaluate(() => document.querySelectorAll('.rename, .ctx').length), 0);
    assert.equal((await v.calls('set_hub_items')).length, 0);
  });
});

test('the Menu key and Shift+F10 open the context menu, walked with arrows and chosen with Enter', async () => {
  await env.with(pie([A, F], { edit: true }), async (v) => {
    await press(v, 'ArrowRight', 'ArrowRight', 'ContextMenu');
    const menu = v.page.getByRole('menu', { name: 'Tools' });
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), ['Rename', 'Delete', 'Open folder', 'Move to folder…']);
    assert.equal(await v.page.evaluate(() => document.activeElement.textContent), 'Rename');
    // Arrows move within the menu now, not round the ring.
    await press(v, 'ArrowDown', 'ArrowDown');
    assert.equal(await v.page.evaluate(() => document.activeElement.textContent), 'Open folder');
    assert.equal(await hot(v), 1);
    await press(v, 'ArrowDown', 'End', 'ArrowUp', 'Enter');
    assert.equal(await title(v), 'Tools');
    assert.equal(await v.page.locator('.ctx').count(), 0);
  });
  // Shift+F10 with nothing hot: the hub's menu; with the add wedge hot, only New folder.
  await env.with(pie([A], { edit: true }), async (v) => {
    await pressAs(v, { key: 'F10', code: 'F10', shift: true });
    assert.deepEqual(await v.page.locator('.ctx li').allTextContents(), ['Rename hub', 'Delete hub', 'Done']);
    await press(v, 'ArrowUp', 'Enter');
    assert.equal((await v.calls('close_pie')).length, 1, 'Done');
  });
  await env.with(pie([A], { edit: true }), async (v) => {
    await press(v, 'End', 'ContextMenu');
    assert.deepEqual(await v.page.locator('.ctx li').allTextContents(), ['New folder']);
    // The menu stays inside the window.
    const box = await v.page.locator('.ctx').boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 400 && box.y + box.height <= 430, JSON.stringify(box));
    // Escape keeps its meaning: menu and pie close.
    await press(v, 'Escape');
    assert.deepEqual([await v.page.locator('.ctx').count(), (await v.calls('close_pie')).length], [0, 1]);
  });
});

// WCAG's focus appearance: the focused state differs from the unfocused one
// by at least 3:1 in contrast, along the wedge's outline, on dark and light
// desktops alike.
test('the focus ring on a keyed wedge stands 3:1 against the same wedge unfocused', async () => {
  for (const background of ['#0c1118', '#dde7f0', '#7f7f7f']) {
    await env.with(pie([A, B, C]), async (v) => {
      await v.page.evaluate((bg) => { document.documentElement.style.background = bg; }, background);
      // Points across the outline of wedge 0 (straight up), centre (200, 185):
      // outer arc at radius 160, and the side edge near radius 110.
      const points = [[200, 25], [200, 23], [200, 27], [200, 185 - 62]];
      const sample = async () => {
        const png = await v.page.screenshot({ clip: { x: 0, y: 0, width: 400, height: 430 } });
        return v.page.evaluate(async ([b64, pts]) => {
          const img = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
          const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
          c.drawImage(img, 0, 0);
          return pts.map(([x, y]) => [...c.getImageData(x, y, 1, 1).data.slice(0, 3)]);
        }, [png.toString('base64'), points]);
      };
      await v.move(200, 80); // the pointer makes wedge 0 hot: no ring
      const plain = await sample();
      assert.equal(await v.page.getAttribute('.focus-ring', 'visibility'), 'hidden');
      await v.page.mouse.move(5, 425);
      await v.event('pie-session', session(hub([A, B, C])));
      await press(v, 'ArrowRight');
      const focused = await sample();
      const lum = ([r, g, b]) => {
        const f = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
      };
      const ratio = (a, b) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);
      const best = Math.max(...points.map((_, i) => ratio(plain[i], focused[i])));
      assert.ok(best >= 3, `background ${background}: ${best.toFixed(2)} ${JSON.stringify({ plain, focused })}`);
      // The pointer takes over again: the ring goes.
      await v.move(200, 80);
      await v.move(320, 185);
      assert.equal(await v.page.getAttribute('.focus-ring', 'visibility'), 'hidden');
    });
  }
});

test('"Move to folder…" chosen by the keys puts the focus on its list; chosen by the pointer it does not', async () => {
  const focused = (v) => v.page.evaluate(() => document.activeElement?.closest('.ctx') ? document.activeElement.textContent : null);
  await env.with(pie([A, F], { edit: true }, { set_hub_items: { value: config([]) } }), async (v) => {
    await press(v, 'ArrowRight', 'ContextMenu', 'End', 'Enter');
    assert.deepEqual(await v.page.locator('.ctx li').allTextContents(), ['Top ring', 'Tools', 'New folder']);
    assert.equal(await focused(v), 'Top ring');
    await press(v, 'ArrowDown', 'Enter');
    await v.flush();
    assert.deepEqual((await v.calls('set_hub_items'))[0].args.items.map((x) => x.id), ['tools']);
  });
  await env.with(pie([A, F], { edit: true }), async (v) => {
    await v.page.mouse.click(200, 185 - 110, { button: 'right' });
    await v.page.locator('.ctx li', { hasText: 'Move to folder' }).click();
    assert.equal(await v.page.locator('.ctx li').count(), 3);
    assert.equal(await focused(v), null);
  });
});
