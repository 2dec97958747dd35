// The settings view: the hub list, Save with its status timer, New hub,
// Edit, start at sign-in, and the exact texts the user reads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, hub, config, settingsPage } from './harness.mjs';

const env = suite({ before, after });
const two = config([hub([], 'Work'), hub([], '   ', 'hub-2')], { accent: '#7EB8D4', dwellMs: 250 });
const settings = (answers = {}) => settingsPage(two, answers, 'windows');
const status = (v) => v.page.textContent('.status');
const markAccent = (v) => v.page.evaluate(() => document.querySelector('.mark').style.getPropertyValue('--accent'));
const setColour = (v, value) => v.page.locator('input[type=color]').evaluate((el, x) => {
  el.value = x;
  el.dispatchEvent(new Event('input', { bubbles: true }));
}, value);

test('the form shows the hubs and the texts of the page', async () => {
  await env.with(settings(), async (v) => {
    const text = (sel) => v.page.locator(sel).allTextContents();
    assert.deepEqual(await text('h1'), ['Nimbrel']);
    assert.deepEqual(await text('.header p'), ['Desktop hubs. Hover to open. Click to launch.']);
    assert.deepEqual(await text('.section-heading p'), ['Double-click the tray icon to return here.']);
    assert.deepEqual(await text('.hub-dot'), ['W', 'N']);
    assert.deepEqual((await text('.hub-name')).map((x) => x.trim()), ['Work', '']);
    assert.deepEqual(await text('.field .caption'), ['Accent', 'Folder dwell (250 ms)', 'Launch at sign-in']);
    assert.equal(await v.page.textContent('.hint'),
      'Look for each hub orb on the desktop. Right-click an orb, or use Edit above, then drop .lnk, .exe, or .url files onto wedges. A ring holds at most 12 items. Nimbrel never moves files on your desktop.');
    assert.deepEqual(await text('.hint code'), [' .lnk', '.exe', '.url']);
    assert.equal(await v.page.inputValue('input[type=color]'), '#7eb8d4');
    assert.equal(await markAccent(v), '#7EB8D4');
  });
  await env.with(settings({ get_config: { value: config([]) } }), async (v) => {
    assert.equal(await v.page.textContent('.section-heading p'), 'Create a hub to get started.');
    assert.equal(await v.page.locator('.hub-row').count(), 0);
  });
  // Without a configuration only the empty root shows.
  await env.with(settings({ get_config: { reject: 'boom' } }), async (v) => {
    assert.equal(await v.page.locator('.settings > *').count(), 0);
  });
});

test('Save sends the form, takes the answer, and clears "Saved" after 1200 ms', async () => {
  const saved = { ...two, dwellMs: 800, accent: '#112233' };
  await env.with(settings({ save_settings: { value: saved } }), async (v) => {
    await setColour(v, '#112233');
    assert.equal(await markAccent(v), '#112233', 'the mark follows at once');
    await v.page.locator('input[type=range]').focus();
    // The slider stops at 80 and 600 and moves in steps of 10.
    for (const [key, caption] of [['Home', 80], ['End', 600], ['ArrowLeft', 590], ['Home', 80], ['ArrowRight', 90]]) {
      await v.page.keyboard.press(key);
      assert.equal(await v.page.textContent('.field:nth-of-type(2) .caption'), `Folder dwell (${caption} ms)`, key);
    }
    for (let i = 0; i < 17; i++) await v.page.keyboard.press('ArrowRight');
    assert.equal(await v.page.textContent('.field:nth-of-type(2) .caption'), 'Folder dwell (260 ms)');
    assert.deepEqual(await v.keys(), ['get_config', 'get_host_info', 'autostart:query'], 'nothing is sent before Save');
    await v.page.click('text=Save');
    await v.flush();
    assert.deepEqual((await v.calls('save_settings'))[0].args, { dwellMs: 260, accent: '#112233' });
    assert.equal(await status(v), 'Saved');
    assert.equal(await v.page.textContent('.field:nth-of-type(2) .caption'), 'Folder dwell (800 ms)');
    await v.tick(1199);
    assert.equal(await status(v), 'Saved');
    await v.tick(1);
    assert.equal(await status(v), '');
  });
  // A rejected save shows nothing and keeps the edits.
  await env.with(settings({ save_settings: { reject: 'disk full' } }), async (v) => {
    await setColour(v, '#445566');
    await v.page.click('text=Save');
    await v.flush();
    assert.equal(await status(v), '');
    assert.equal(await markAccent(v), '#445566');
  });
  // A stored dwell beyond the slider is shown in the caption and saved unchanged.
  await env.with(settings({ get_config: { value: { ...two, dwellMs: 700 } } }), async (v) => {
    assert.equal(await v.page.inputValue('input[type=range]'), '600');
    assert.equal(await v.page.textContent('.field:nth-of-type(2) .caption'), 'Folder dwell (700 ms)');
    await v.page.click('text=Save');
    await v.flush();
    assert.equal((await v.calls('save_settings'))[0].args.dwellMs, 700);
  });
});

test('New hub reports its progress, reloads the form and drops unsaved edits', async () => {
  const after = config([hub([], 'Work'), hub([], '   ', 'hub-2'), hub([], 'Hub 3', 'hub-3')]);
  await env.with(settings({ create_hub: { defer: true }, get_config: [{ value: two }, { value: after }] }), async (v) => {
    await setColour(v, '#ff0000');
    await v.page.click('text=New hub');
    assert.equal(await status(v), 'Creating hub…');
    await v.settle(0, { value: hub([], 'Hub 3', 'hub-3') });
    await v.flush();
    assert.equal(await status(v), 'Hub created — its editor is open');
    assert.equal(await v.page.locator('.hub-row').count(), 3);
    assert.equal(await markAccent(v), '#7EB8D4');
  });
  for (const answers of [{ create_hub: { reject: 'disk full' } }, { get_config: [{ value: two }, { reject: 'disk full' }] }]) {
    await env.with(settings(answers), async (v) => {
      await v.page.click('text=New hub');
      await v.flush();
      assert.equal(await status(v), 'Could not create hub: disk full');
    });
  }
  // The Save timer clears whatever the status reads when it fires.
  await env.with(settings({ save_settings: { value: two } }), async (v) => {
    await v.page.click('text=Save');
    await v.flush();
    await v.tick(600);
    await v.page.click('text=New hub');
    await v.flush();
    assert.equal(await status(v), 'Hub created — its editor is open');
    await v.tick(600);
    assert.equal(await status(v), '');
  });
});

test('Edit opens the hub in edit mode or reports why it could not', async () => {
  await env.with(settings({ open_pie: [{ value: null }, { reject: 'Unknown hub hub-2' }] }), async (v) => {
    await v.page.locator('.hub-row').first().locator('text=Edit').click();
    await v.flush();
    assert.deepEqual((await v.calls('open_pie'))[0].args, { id: 'hub-1', edit: true });
    assert.equal(await status(v), '');
    await v.page.locator('.hub-row').nth(1).locator('text=Edit').click();
    await v.flush();
    assert.equal(await status(v), 'Could not open hub: Unknown hub hub-2');
  });
});

test('the sign-in box always ends on the state the facility reports', async () => {
  // Enabling succeeds but the facility still reports off: the box follows it.
  await env.with(settings({ 'autostart:query': [{ value: false }, { value: false }] }), async (v) => {
    const box = v.page.locator('input[type=checkbox]');
    assert.equal(await box.isChecked(), false);
    await box.click();
    await v.flush();
    assert.deepEqual((await v.keys()).filter((k) => k.startsWith('autostart')),
      ['autostart:query', 'autostart:enable', 'autostart:query']);
    assert.equal(await box.isChecked(), false);
  });
  await env.with(settings({ 'autostart:query': { value: true }, 'autostart:disable': { reject: 'denied' } }), async (v) => {
    const box = v.page.locator('input[type=checkbox]');
    assert.equal(await box.isChecked(), true);
    await box.click();
    await v.flush();
    assert.equal(await box.isChecked(), true, 'a failure shows the flag as last read');
    assert.equal(await status(v), '');
  });
});

test('the return hint and the file hint match the platform and the tray', async () => {
  const cases = [
    ['windows', true, 'Double-click the tray icon to return here.', ' .lnk, .exe, or .url files'],
    ['linux', true, 'Middle-click the tray icon, or choose Open Nimbrel in its menu, to return here.', ' any file onto wedges: .desktop entries, scripts, AppImages, documents.'],
    ['linux', false, 'Start Nimbrel again to bring this window back.', '.desktop entries'],
    ['windows', false, 'Start Nimbrel again to bring this window back.', '.lnk'],
  ];
  for (const [platform, trayShown, hint, files] of cases) {
    await env.with(settings({ get_host_info: { value: { platform, trayShown, setAside: null } } }), async (v) => {
      assert.equal(await v.page.textContent('.section-heading p'), hint, `${platform} tray=${trayShown}`);
      assert.ok((await v.page.textContent('.hint')).includes(files), `${platform} tray=${trayShown}`);
    });
  }
  // A host that cannot tell yet, or at all: the tray is assumed, the platform guessed from the engine.
  await env.with(settings({ get_host_info: { reject: 'Command get_host_info not found' } }), async (v) => {
    assert.equal(await v.page.textContent('.section-heading p'), 'Middle-click the tray icon, or choose Open Nimbrel in its menu, to return here.');
  });
});

test('a configuration set aside at start is explained at once, with its folder a click away', async () => {
  const setAside = { reason: "Expected ',' or '}' at line 3, column 9", path: '/home/u/.config/Nimbrel/config.unusable-1.json' };
  await env.with(settings({ get_host_info: { value: { platform: 'linux', trayShown: true, setAside } } }), async (v) => {
    assert.equal(await v.page.textContent('.set-aside .reason'), setAside.reason);
    assert.equal(await v.page.textContent('.set-aside .path'), setAside.path);
    assert.equal(await v.page.getAttribute('.set-aside', 'role'), 'alert');
    await v.page.click('.set-aside >> text=Open its folder');
    await v.flush();
    assert.equal((await v.calls('open_config_folder')).length, 1);
  });
  await env.with(settings({ get_host_info: { value: { platform: 'linux', trayShown: true, setAside: { reason: 'x', path: null, standing: 'inPlace' } } } }), async (v) => {
    const text = await v.page.textContent('.set-aside');
    assert.match(text, /could not be moved aside/);
    assert.match(text, /changes are not saved.*make its folder writable or move the file away/);
  });
  await env.with(settings({ get_host_info: { value: { platform: 'linux', trayShown: true, setAside: { reason: 'x', path: null, standing: 'takenAway' } } } }), async (v) => {
    assert.match(await v.page.textContent('.set-aside'), /has since been moved away/);
  });
  await env.with(settings(), async (v) => {
    assert.equal(await v.page.locator('.set-aside').count(), 0);
  });
});

test('settings offers what the tray offers: the config folder and Quit', async () => {
  await env.with(settings({ open_config_folder: [{ value: null }, { reject: 'No file manager' }] }), async (v) => {
    await v.page.click('text=Open config folder');
    await v.flush();
    assert.equal(await status(v), '');
    await v.page.click('text=Open config folder');
    await v.flush();
    assert.equal(await status(v), 'Could not open the config folder: No file manager');
    await v.page.click('text=Quit Nimbrel');
    await v.flush();
    assert.deepEqual(await v.calls('quit'), [{ kind: 'invoke', key: 'quit', args: {} }]);
  });
});

test('the hub list follows changes made elsewhere; unsaved accent and dwell stay', async () => {
  const names = (v) => v.page.locator('.hub-name').allTextContents();
  await env.with(settings({ save_settings: { value: two } }), async (v) => {
    await setColour(v, '#ff0000');
    // Created from the tray, then renamed in the pie, with a new accent saved elsewhere.
    await v.event('config-updated', config([hub([], 'Work'), hub([], '   ', 'hub-2'), hub([], 'Hub 3', 'hub-3')], { accent: '#00ff00', dwellMs: 400 }));
    await v.event('config-updated', config([hub([], 'Work'), hub([], '   ', 'hub-2'), hub([], 'Games', 'hub-3')], { accent: '#00ff00', dwellMs: 400 }));
    assert.deepEqual(await names(v), ['Work', '   ', 'Games']);
    assert.equal(await v.page.inputValue('input[type=color]'), '#ff0000', 'the unsaved accent stays');
    assert.equal(await markAccent(v), '#ff0000');
    assert.equal(await v.page.textContent('.field:nth-of-type(2) .caption'), 'Folder dwell (400 ms)', 'an untouched dwell follows');
    await v.page.locator('.hub-row').nth(2).locator('text=Edit').click();
    await v.flush();
    assert.deepEqual((await v.calls('open_pie'))[0].args, { id: 'hub-3', edit: true });
    await v.page.click('text=Save');
    await v.flush();
    assert.deepEqual((await v.calls('save_settings'))[0].args, { dwellMs: 400, accent: '#ff0000' });
  });
});

test('a deleted hub can be put back, with its id, place and tree', async () => {
  const games = hub([{ type: 'folder', id: 'f', name: 'Old', icon: null, items: [] }], 'Games', 'hub-2');
  const three = config([hub([], 'Work'), games, hub([], 'Music', 'hub-3')]);
  const without = config([hub([], 'Work'), hub([], 'Music', 'hub-3')]);
  const undo = (v) => v.page.click('.status .notice-action');
  await env.with(settings({ get_config: { value: three }, delete_hub: { value: without }, restore_hub: { value: three } }), async (v) => {
    await v.page.locator('.hub-row').nth(1).locator('text=Delete').click();
    await v.flush();
    assert.deepEqual((await v.calls('delete_hub'))[0].args, { id: 'hub-2' });
    assert.equal(await status(v), 'Deleted ‘Games’. Undo');
    // The answer and the event both tell of the deletion: one offer.
    await v.event('config-updated', without);
    await v.tick(5999);
    await undo(v);
    await v.flush();
    assert.deepEqual((await v.calls('restore_hub'))[0].args, { hub: games, index: 1 });
    assert.deepEqual(await v.page.locator('.hub-name').allTextContents(), ['Work', 'Games', 'Music']);
    assert.equal(await status(v), '');
  });
  // Deleted in the pie just after a Save: the event alone brings the offer,
  // which the Save's timer leaves alone; it goes after six seconds.
  await env.with(settings({ get_config: { value: three }, save_settings: { value: three } }), async (v) => {
    await v.page.click('text=Save');
    await v.flush();
    await v.tick(200);
    await v.event('config-updated', without);
    assert.equal(await status(v), 'Deleted ‘Games’. Undo');
    await v.tick(1000);
    assert.equal(await status(v), 'Deleted ‘Games’. Undo');
    await v.tick(4999);
    assert.equal(await status(v), 'Deleted ‘Games’. Undo');
    await v.tick(1);
    assert.equal(await status(v), '');
  });
  await env.with(settings({ get_config: { value: three }, restore_hub: { reject: 'Hub hub-2 already exists' } }), async (v) => {
    await v.event('config-updated', without);
    await undo(v);
    await v.flush();
    assert.equal(await status(v), 'Could not restore hub: Hub hub-2 already exists');
  });
  await env.with(settings({ delete_hub: { reject: 'disk full' } }), async (v) => {
    await v.page.locator('.hub-row').first().locator('text=Delete').click();
    await v.flush();
    assert.equal(await status(v), 'Could not delete hub: disk full');
    assert.equal(await v.page.locator('.hub-row').count(), 2);
  });
});

test('a crowded window keeps Save and Quit in sight; the hub list scrolls instead', async () => {
  const many = config(Array.from({ length: 9 }, (_, i) => hub([], `Hub ${i + 1}`, `h${i}`)));
  const setAside = { reason: "Expected ',' or '}' after a member, at line 14, column 7", path: '/home/u/.config/Nimbrel/config.unusable-20261213-224501.json' };
  for (const info of [{ platform: 'linux', trayShown: false, setAside }, { platform: 'windows', trayShown: true, setAside: null }]) {
    await env.with(settings({ get_config: { value: many }, get_host_info: { value: info } }), async (v) => {
      const seen = await v.page.evaluate(() => {
        const inside = (sel) => {
          const r = document.querySelector(sel).getBoundingClientRect();
          return r.top >= 0 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
        };
        const list = document.querySelector('.hub-list');
        return {
          save: inside('.actions .primary'), quit: inside('.actions .quiet:last-child'), firstRow: inside('.hub-row'),
          scrolls: list.scrollHeight > list.clientHeight,
        };
      });
      assert.deepEqual(seen, { save: true, quit: true, firstRow: true, scrolls: true }, JSON.stringify(info));
    });
  }
});

test('a hub\'s name stays readable beside its shortcut; only a name too long for the row is cut', async () => {
  const long = 'Everything for the quarterly planning meetings and reviews';
  const hubs = [
    { ...hub([], 'Workstation', 'a'), shortcut: 'Ctrl+Alt+Shift+F12' },
    { ...hub([], 'Development tools', 'b'), shortcut: 'Ctrl+Alt+D' },
    hub([], 'W', 'c'),
    { ...hub([], long, 'd'), shortcut: 'Super+L' },
  ];
  await env.with(settings({ get_config: { value: config(hubs) } }), async (v) => {
    const rows = await v.page.locator('.hub-name').evaluateAll((els) => els.map((e) => ({
      text: e.textContent, title: e.title, cut: e.scrollWidth > e.clientWidth,
    })));
    assert.deepEqual(rows.map((r) => r.cut), [false, false, false, true]);
    assert.deepEqual(rows.map((r) => r.title), hubs.map((x) => x.name));
    // Every control of every row is still inside the window.
    const out = await v.page.locator('.hub-row button').evaluateAll((els) => els.filter((e) => {
      const r = e.getBoundingClientRect();
      return r.left < 0 || r.right > window.innerWidth;
    }).length);
    assert.equal(out, 0);
  });
});
