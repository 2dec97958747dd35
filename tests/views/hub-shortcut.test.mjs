// The shortcut field of each hub row in settings: recording a combination by
// the keys' places, Escape, clearing, and the host's refusal in the notice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, hub, config, settingsPage } from './harness.mjs';

const env = suite({ before, after });
const work = { ...hub([], 'Work'), shortcut: 'Ctrl+Alt+W' };
const two = config([work, hub([], 'Music', 'hub-2')]);
const settings = (answers = {}) => settingsPage(two, answers);
const status = (v) => v.page.textContent('.status');
const field = (v, name) => v.page.getByRole('button', { name: new RegExp(`^Shortcut for ${name}:`) });

test('each hub row names its shortcut for the eye and for a screen reader', async () => {
  await env.with(settings(), async (v) => {
    assert.deepEqual(await v.page.locator('.shortcut-field').allTextContents(), ['Ctrl+Alt+W', 'Set shortcut']);
    assert.equal(await field(v, 'Work').getAttribute('aria-label'), 'Shortcut for Work: Ctrl+Alt+W');
    assert.equal(await field(v, 'Music').getAttribute('aria-label'), 'Shortcut for Music: none');
    assert.equal(await v.page.getByRole('button', { name: 'Clear shortcut for Work' }).count(), 1);
    assert.equal(await v.page.getByRole('button', { name: 'Clear shortcut for Music' }).count(), 0,
      'nothing to clear');
  });
});

test('a click records the next combination by the keys\' places; lone modifiers and Escape record nothing', async () => {
  const set = config([work, { ...hub([], 'Music', 'hub-2'), shortcut: 'Ctrl+Shift+1' }]);
  await env.with(settings({ set_hub_shortcut: { value: set } }), async (v) => {
    await field(v, 'Music').click();
    assert.equal(await field(v, 'Music').textContent(), 'Press keys\u2026');
    assert.equal(await field(v, 'Music').getAttribute('aria-pressed'), 'true');
    await v.page.keyboard.press('Escape');
    assert.equal(await field(v, 'Music').textContent(), 'Set shortcut');
    assert.equal((await v.calls('set_hub_shortcut')).length, 0);

    await field(v, 'Music').click();
    await v.page.keyboard.down('Control');
    await v.page.keyboard.down('Shift');
    assert.equal((await v.calls('set_hub_shortcut')).length, 0, 'modifiers alone are still being held');
    // The key's place, not its character: Shift+1 types "!" yet records 1.
    await v.page.keyboard.press('Digit1');
    await v.page.keyboard.up('Shift');
    await v.page.keyboard.up('Control');
    await v.flush();
    assert.deepEqual((await v.calls('set_hub_shortcut')).map((c) => c.args),
      [{ id: 'hub-2', shortcut: 'Ctrl+Shift+1' }]);
    assert.deepEqual(await v.page.locator('.shortcut-field').allTextContents(), ['Ctrl+Alt+W', 'Ctrl+Shift+1']);
    assert.equal(await status(v), '');
  });
});

test('the clear button takes the shortcut away', async () => {
  const cleared = config([hub([], 'Work'), hub([], 'Music', 'hub-2')]);
  await env.with(settings({ set_hub_shortcut: { value: cleared } }), async (v) => {
    await v.page.getByRole('button', { name: 'Clear shortcut for Work' }).click();
    await v.flush();
    assert.deepEqual((await v.calls('set_hub_shortcut')).map((c) => c.args), [{ id: work.id, shortcut: null }]);
    assert.deepEqual(await v.page.locator('.shortcut-field').allTextContents(), ['Set shortcut', 'Set shortcut']);
  });
});

test('a refusal shows in the notice and the row keeps what it had', async () => {
  const refusal = 'Ctrl+Alt+W already opens the hub "Work"';
  await env.with(settings({ set_hub_shortcut: { reject: refusal } }), async (v) => {
    await field(v, 'Music').click();
    await v.page.keyboard.press('Control+Alt+KeyW');
    await v.flush();
    assert.deepEqual((await v.calls('set_hub_shortcut')).map((c) => c.args), [{ id: 'hub-2', shortcut: 'Ctrl+Alt+W' }]);
    assert.equal(await status(v), 'Could not set the shortcut: ' + refusal);
    assert.deepEqual(await v.page.locator('.shortcut-field').allTextContents(), ['Ctrl+Alt+W', 'Set shortcut']);
  });
  await env.with(settings(), async (v) => {
    await field(v, 'Music').click();
    await v.page.keyboard.press('Control+Backquote');
    assert.equal(await status(v), 'Could not set the shortcut: ` cannot be part of a shortcut');
    assert.equal((await v.calls('set_hub_shortcut')).length, 0);
  });
});

test('the hint under the hubs says how shortcuts work on this desktop, with a command to bind', async () => {
  const hint = (v) => v.page.textContent('.shortcut-hint');
  const cases = [
    ['grabbed', "Shortcuts work in every program. A command such as nimbrel --open-hub 'Work' opens a hub too."],
    ['portal', 'The desktop binds these shortcuts: it asks you to confirm each new one, and may let you choose other keys. '
      + "Any desktop can also run nimbrel --open-hub 'Work'."],
    ['command', "This desktop gives programs no global shortcuts. Bind a command such as nimbrel --open-hub 'Work' "
      + 'to keys in its own keyboard settings.'],
    [undefined, "Shortcuts work in every program. A command such as nimbrel --open-hub 'Work' opens a hub too."],
  ];
  for (const [shortcuts, text] of cases) {
    await env.with(settings({ get_host_info: { value: { platform: 'linux', trayShown: true, shortcuts, setAside: null } } }),
      async (v) => {
        assert.equal(await hint(v), text, String(shortcuts));
        assert.deepEqual(await v.page.locator('.shortcut-hint code').allTextContents(), ["nimbrel --open-hub 'Work'"]);
      });
  }
  // A name with a quote stays one argument in a shell.
  const quoted = config([{ ...hub([], "Bob's tools"), shortcut: null }]);
  await env.with(settings({ get_config: { value: quoted } }), async (v) => {
    assert.deepEqual(await v.page.locator('.shortcut-hint code').allTextContents(),
      ["nimbrel --open-hub 'Bob'\\''s tools'"]);
  });
  // Windows grabs the keys too.
  await env.with(settings({ get_host_info: { value: { platform: 'windows', trayShown: true, shortcuts: 'grabbed', setAside: null } } }),
    async (v) => {
      assert.deepEqual(await v.page.locator('.shortcut-hint code').allTextContents(), ['nimbrel.exe --open-hub "Work"']);
    });
});

test('when the host says the desktop answered again, the page asks once more', async () => {
  // A portal that took the shortcuts and then bound none of them.
  const answers = [
    { value: { platform: 'linux', trayShown: true, shortcuts: 'portal', setAside: null } },
    { value: { platform: 'linux', trayShown: true, shortcuts: 'command', setAside: null } },
  ];
  await env.with(settings({ get_host_info: answers }), async (v) => {
    assert.match(await v.page.textContent('.shortcut-hint'), /^The desktop binds these shortcuts/);
    await v.event('host-info-changed', null);
    await v.flush();
    assert.match(await v.page.textContent('.shortcut-hint'), /^This desktop gives programs no global shortcuts/);
    assert.equal((await v.calls('get_host_info')).length, 2);
  });
});

test('while the desktop is still being asked, the page asks the host again until it knows', async () => {
  const answers = [
    { value: { platform: 'linux', trayShown: true, shortcuts: 'asking', setAside: null } },
    { value: { platform: 'linux', trayShown: true, shortcuts: 'command', setAside: null } },
  ];
  await env.with(settings({ get_host_info: answers }), async (v) => {
    assert.equal(await v.page.textContent('.shortcut-hint'), 'Asking the desktop how it binds shortcuts\u2026');
    await v.tick(1000);
    await v.flush();
    assert.match(await v.page.textContent('.shortcut-hint'), /^This desktop gives programs no global shortcuts/);
    assert.equal((await v.calls('get_host_info')).length, 2);
    await v.tick(5000);
    assert.equal((await v.calls('get_host_info')).length, 2, 'once it knows, the page stops asking');
  });
});
