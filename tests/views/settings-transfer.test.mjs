// Settings: exporting hubs through the save dialog, and importing through the
// open dialog with the choice to add or, after a second question, replace.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, hub, config, settingsPage } from './harness.mjs';

const env = suite({ before, after });
const two = config([hub([], 'Work'), hub([], 'Play', 'hub-2')]);
const settings = (answers = {}) => settingsPage(two, answers);
const status = (v) => v.page.textContent('.status');
const choice = (v) => v.page.evaluate(() => {
  const box = document.querySelector('.import-choice');
  return box.hidden ? null : [box.querySelector('p').textContent, [...box.querySelectorAll('button')].map((b) => b.textContent)];
});
const hubNames = (v) => v.page.locator('.hub-name').allTextContents();

test('Export asks for a place with the save dialog and says where the hubs went', async () => {
  const chosen = '/home/u/nimbrel-hubs.json';
  await env.with(settings({ dialog: { value: chosen }, export_hubs: { value: { path: chosen, hubs: 2 } } }), async (v) => {
    await v.page.click('text=Export hubs\u2026');
    await v.flush();
    const [dialog] = await v.calls('dialog');
    assert.deepEqual(dialog.body, {
      save: true,
      options: {
        title: 'Export hubs', suggestedName: 'nimbrel-hubs.json', filters: [{ name: 'Nimbrel hubs', extensions: ['json'] }],
      },
    });
    assert.deepEqual((await v.calls('export_hubs'))[0].args, { path: chosen });
    assert.equal(await status(v), `Exported 2 hubs to ${chosen}.`);
  });
  // Cancelled: nothing is written; refused: the host's reason.
  await env.with(settings({ dialog: { value: null } }), async (v) => {
    await v.page.click('text=Export hubs\u2026');
    await v.flush();
    assert.deepEqual(await v.calls('export_hubs'), []);
    assert.equal(await status(v), '');
  });
  await env.with(settings({ dialog: { value: '/ro/x.json' }, export_hubs: { reject: 'Permission denied (os error 13)' } }),
    async (v) => {
      await v.page.click('text=Export hubs\u2026');
      await v.flush();
      assert.equal(await status(v), 'Could not export hubs: Permission denied (os error 13)');
    });
});

test('Import reads the file first, then adds its hubs or replaces after a second question', async () => {
  const path = '/home/u/Backup/hubs.json';
  const read = { read_hubs_file: { value: { path, hubs: ['Work', 'Games'] } } };
  const added = config([...two.hubs, hub([], 'Work', 'new-1'), hub([], 'Games', 'new-2')]);
  await env.with(settings({ dialog: { value: path }, ...read, import_hubs: { value: { config: added, hubs: 2, keptAside: null } } }),
    async (v) => {
      await v.page.click('text=Import hubs\u2026');
      await v.flush();
      const [dialog] = await v.calls('dialog');
      assert.equal(dialog.body.save, undefined, 'the open dialog');
      assert.equal(dialog.body.options.multiple, false);
      assert.deepEqual(await choice(v), [
        '\u2018hubs.json\u2019 holds 2 hubs: Work, Games. Add them to your hubs, or replace your hubs and settings with the file\u2019s?',
        ['Add hubs', 'Replace\u2026', 'Cancel'],
      ]);
      assert.deepEqual(await v.calls('import_hubs'), [], 'nothing changes before the choice');
      await v.page.click('text=Add hubs');
      await v.flush();
      assert.deepEqual((await v.calls('import_hubs'))[0].args, { path, mode: 'add' });
      assert.equal(await choice(v), null);
      assert.equal(await status(v), 'Added 2 hubs from \u2018hubs.json\u2019.');
      assert.deepEqual((await hubNames(v)).map((n) => n.trim()), ['Work', 'Play', 'Work', 'Games']);
    });

  const replaced = config([hub([], 'Games', 'g')], { accent: '#123456' });
  const kept = '/home/u/.config/nimbrel/config.before-import-20270104-081500.json';
  await env.with(settings({ dialog: { value: [path] }, ...read, import_hubs: { defer: true } }),
    async (v) => {
      await v.page.click('text=Import hubs\u2026');
      await v.flush();
      await v.page.click('text=Replace\u2026');
      assert.deepEqual(await choice(v), [
        'Replace your 2 hubs and settings with the file\u2019s? Your current configuration is kept as a copy beside it.',
        ['Replace', 'Cancel'],
      ]);
      assert.deepEqual(await v.calls('import_hubs'), []);
      await v.page.click('.import-choice button:text-is("Replace")');
      await v.flush();
      assert.deepEqual((await v.calls('import_hubs'))[0].args, { path, mode: 'replace' });
      // The host tells every page before it answers; the hubs that leave are no deletions.
      await v.event('config-updated', replaced);
      assert.equal(await status(v), 'Importing\u2026');
      assert.equal(await v.page.locator('.status button').count(), 0, 'no Undo offered');
      await v.settle(0, { value: { config: replaced, hubs: 1, keptAside: kept } });
      await v.flush();
      assert.equal(await status(v), `Replaced your setup with \u2018hubs.json\u2019. The former one is kept as ${kept}.`);
      assert.deepEqual(await v.calls('restore_hub'), []);
      assert.equal(await v.page.locator('.status button').count(), 0, 'no Undo offered');
    });
});

test('a file the host cannot read is refused with its reason; Cancel leaves all as it was', async () => {
  const reason = 'line 1, column 1: syntax error while parsing value';
  await env.with(settings({ dialog: { value: '/x/bad.json' }, read_hubs_file: { reject: reason } }), async (v) => {
    await v.page.click('text=Import hubs\u2026');
    await v.flush();
    assert.equal(await status(v), `Could not import hubs: ${reason}`);
    assert.equal(await choice(v), null);
    assert.deepEqual(await v.calls('import_hubs'), []);
  });
  await env.with(settings({ dialog: { value: '/x/ok.json' }, read_hubs_file: { value: { hubs: ['A'] } } }), async (v) => {
    await v.page.click('text=Import hubs\u2026');
    await v.flush();
    assert.match((await choice(v))[0], /holds 1 hub: A\./);
    await v.page.click('.import-choice button:text-is("Cancel")');
    assert.equal(await choice(v), null);
    assert.deepEqual(await v.calls('import_hubs'), []);
  });
  await env.with(settings({
    dialog: { value: '/x/ok.json' }, read_hubs_file: { value: { hubs: ['A'] } }, import_hubs: { reject: 'disk full' },
  }), async (v) => {
    await v.page.click('text=Import hubs\u2026');
    await v.flush();
    await v.page.click('text=Add hubs');
    await v.flush();
    assert.equal(await status(v), 'Could not import hubs: disk full');
  });
});
