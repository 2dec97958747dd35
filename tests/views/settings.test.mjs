// The settings view: the hub list, Save with its status timer, New hub,
// Edit, start at sign-in, and the exact texts the user reads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, hub, config } from './harness.mjs';

const env = suite({ before, after });
const two = config([hub([], 'Work'), hub([], '   ', 'hub-2')], { accent: '#7EB8D4', dwellMs: 250 });
const settings = (answers = {}) => ({
  label: 'settings',
  answers: { get_config: { value: two }, 'autostart:query': { value: false }, ...answers },
});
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
    assert.deepEqual(await v.keys(), ['get_config', 'autostart:query'], 'nothing is sent before Save');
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
    await v.page.locator('.hub-row button').first().click();
    await v.flush();
    assert.deepEqual((await v.calls('open_pie'))[0].args, { id: 'hub-1', edit: true });
    assert.equal(await status(v), '');
    await v.page.locator('.hub-row button').nth(1).click();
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
