// What a screen reader is told, read from Chromium's accessibility tree: the
// orb a button named after its hub, the pie a menu of its entries with the
// hot one active, the centre's Back, the editor's controls and notice, and
// the settings form.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, shortcut, folder, hub, session, config } from './harness.mjs';

const env = suite({ before, after });
const A = shortcut('Alpha', 'C:\\a.lnk', 'a');
const B = shortcut('Beta', 'C:\\b.lnk', 'b');
const F = folder('Tools', [shortcut('Inner', 'C:\\in.lnk', 'in')], 'tools');
const pie = (items, extra = {}, answers = {}) => ({
  label: 'pie',
  answers: { get_pie_session: { value: session(hub(items), extra) }, set_hub_items: { value: config([]) }, ...answers },
});
const tree = (v) => v.page.locator('#root').ariaSnapshot();
const activeItem = (v) => v.page.evaluate(() => {
  const menu = document.activeElement;
  const id = menu?.getAttribute('aria-activedescendant');
  return { role: menu?.getAttribute('role'), item: id ? document.getElementById(id)?.getAttribute('aria-label') : null };
});

test('the orb is a button named after its hub, and pressing it opens the pie for the keys', async () => {
  const answers = { get_config: { value: config([hub([], '  Work ')]) } };
  await env.with({ label: 'orb-hub-1', answers }, async (v) => {
    assert.equal(await tree(v), '- button "Work, hub"');
    const orb = v.page.getByRole('button', { name: 'Work, hub' });
    await orb.focus();
    await v.page.keyboard.press('Enter');
    await v.page.keyboard.press('Space');
    // An assistive technology's press is a click no pointer made.
    await orb.evaluate((el) => el.click());
    await v.flush();
    assert.deepEqual((await v.calls('open_pie')).map((c) => c.args),
      Array(3).fill({ id: 'hub-1', edit: false, openedBy: 'keyboard' }));
  });
  // A dead orb is nothing at all.
  await env.with({ label: 'orb-hub-1', answers: { get_config: { value: config([]) } } }, async (v) => {
    assert.equal(await v.page.getByRole('button').count(), 0);
  });
});

test('the pie is a menu of its entries; folders have submenus, the hot wedge is the active item', async () => {
  await env.with(pie([A, F, B]), async (v) => {
    assert.equal(await tree(v), [
      '- menu "Work":',
      '  - menuitem "Alpha"',
      '  - menuitem "Tools"',
      '  - menuitem "Beta"',
    ].join('\n'));
    assert.equal(await v.page.getByRole('menuitem', { name: 'Tools' }).getAttribute('aria-haspopup'), 'menu');
    assert.equal(await v.page.getByRole('menuitem', { name: 'Alpha' }).getAttribute('aria-haspopup'), null);
    assert.deepEqual(await activeItem(v), { role: 'menu', item: null });
    await v.page.keyboard.press('ArrowRight');
    assert.deepEqual(await activeItem(v), { role: 'menu', item: 'Alpha' });
    // The pointer's hot wedge is announced the same way.
    await v.move(200 + 120 * Math.cos((5 * Math.PI) / 6), 185 + 120 * Math.sin((5 * Math.PI) / 6));
    assert.deepEqual(await activeItem(v), { role: 'menu', item: 'Beta' });
    // Inside a folder the centre is a Back button, and pressing it goes back.
    await v.page.getByRole('menuitem', { name: 'Tools' }).evaluate((el) => el.click());
    assert.match(await tree(v), /^- button "Back"\n- menu "Tools":\n {2}- menuitem "Inner"$/);
    await v.page.getByRole('button', { name: 'Back' }).evaluate((el) => el.click());
    assert.match(await tree(v), /^- menu "Work":/);
    // An item pressed by a screen reader acts as a click on its wedge.
    await v.page.getByRole('menuitem', { name: 'Beta' }).evaluate((el) => el.click());
    await v.flush();
    assert.deepEqual((await v.calls('launch_path')).map((c) => c.args.path), ['C:\\b.lnk']);
  });
  // An empty ring is a menu without items, not an unnamed one.
  await env.with(pie([]), async (v) => {
    assert.equal(await tree(v), '- menu "Work"');
  });
});

test('the editor names its controls, its rename field and its menu, and speaks its notice', async () => {
  await env.with(pie([A, F], { edit: true }), async (v) => {
    assert.equal(await tree(v), [
      '- button "Done"',
      '- menu "Work":',
      '  - menuitem "Alpha"',
      '  - menuitem "Tools"',
      '  - menuitem "Add files"',
    ].join('\n'));
    await v.page.keyboard.press('ArrowRight');
    await v.page.keyboard.press('F2');
    assert.equal(await v.page.getByRole('textbox', { name: 'New name for Alpha' }).count(), 1);
    await v.page.keyboard.press('Escape');
    await v.event('pie-session', session(hub([A, F]), { edit: true }));
    await v.page.keyboard.press('ArrowRight');
    await v.page.keyboard.press('ContextMenu');
    assert.match(await v.page.getByRole('menu', { name: 'Alpha' }).ariaSnapshot(),
      /- menu "Alpha":\n {2}- menuitem "Rename"\n {2}- menuitem "Delete"/);
    await v.page.keyboard.press('ArrowDown');
    await v.page.keyboard.press('Enter');
    await v.flush();
    // The notice is a live region: a screen reader reads it when it appears.
    const status = v.page.getByRole('status');
    assert.equal(await status.textContent(), 'Deleted \u2018Alpha\u2019. Undo');
    assert.equal(await status.getByRole('button', { name: 'Undo' }).count(), 1);
  });
  await env.with(pie([], { edit: true }), async (v) => {
    for (const name of ['Done', '+ Add shortcuts', 'New folder']) {
      assert.equal(await v.page.getByRole('button', { name }).count(), 1, name);
    }
  });
});

test('the settings form labels every control', async () => {
  const answers = {
    get_config: { value: config([hub([], 'Work'), hub([], 'Games', 'hub-2')]) },
    get_host_info: { value: { platform: 'linux', trayShown: true, setAside: null } },
  };
  await env.with({ label: 'settings', answers }, async (v) => {
    const role = (r, name) => v.page.getByRole(r, { name, exact: true }).count();
    const expected = [
      ['button', 'New hub'], ['button', 'Edit Work'], ['button', 'Delete Work'], ['button', 'Edit Games'],
      ['textbox', 'Accent'], ['slider', 'Folder dwell'], ['checkbox', 'Launch at sign-in'], ['button', 'Save'],
      ['button', 'Open config folder'], ['button', 'Quit Nimbrel'], ['list', 'Your hubs'],
    ];
    for (const [r, name] of expected) assert.equal(await role(r, name), 1, `${r} "${name}"`);
    assert.equal(await v.page.getByRole('slider', { name: 'Folder dwell' }).getAttribute('aria-valuetext'), '250 ms');
    assert.equal(await v.page.getByRole('listitem').count(), 2);
  });
});
