// The page in the user's language: the host names it, the page reads the catalogue of
// po/ compiled into the bundle. German has the longest words (no button or label may
// cut its text); Arabic lays the settings out right to left, while every name the user
// typed reads in its own direction.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { suite, at, shortcut, folder, hub, session, config } from './harness.mjs';

const env = suite({ before, after });
const OUT = join(dirname(fileURLToPath(import.meta.url)), 'output');

const hubs = config([hub([], 'Work'), hub([], 'Bürokommunikation', 'hub-2')]);
hubs.hubs[1].shortcut = 'Ctrl+Alt+W';
const settings = (language, platform = 'linux', answers = {}) => ({
  label: 'settings', language,
  answers: {
    get_config: { value: hubs }, 'autostart:query': { value: false },
    get_host_info: { value: { platform, trayShown: true, setAside: null } }, ...answers,
  },
});
const S = (name) => shortcut(name, `C:\\${name}.lnk`, name);
const editPie = (language, items, answers = {}) => ({
  label: 'pie', language,
  answers: { get_pie_session: { value: session(hub(items), { edit: true }) }, set_hub_items: { value: config([]) }, ...answers },
});

// Every element of `selector` whose text is wider than its box, with both widths.
const cut = (v, selector) => v.page.evaluate((sel) => [...document.querySelectorAll(sel)]
  .filter((el) => el.getClientRects().length && el.scrollWidth > el.clientWidth + 1)
  .map((el) => `${el.textContent.trim()} (${el.scrollWidth} > ${el.clientWidth})`), selector);
const shoot = async (v, name) => {
  await mkdir(OUT, { recursive: true });
  await v.page.screenshot({ path: join(OUT, `${name}.png`), animations: 'disabled' });
};

test('the page reads the language the host names, its region falling back to the language, else English', async () => {
  const cases = [
    ['de', 'Neuer Hub', 'Speichern', 'de', 'ltr'],
    ['de_AT', 'Neuer Hub', 'Speichern', 'de', 'ltr'],
    ['pt_BR', 'Novo hub', 'Salvar', 'pt-BR', 'ltr'],
    ['ar', 'محور جديد', 'حفظ', 'ar', 'rtl'],
    ['tlh', 'New hub', 'Save', 'en', 'ltr'],
    ['', 'New hub', 'Save', 'en', 'ltr'],
  ];
  for (const [language, newHub, save, lang, dir] of cases) {
    await env.with(settings(language), async (v) => {
      assert.equal(await v.page.textContent('.section-heading button'), newHub, language);
      assert.equal(await v.page.textContent('.actions .primary'), save, language);
      assert.deepEqual(await v.page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]),
        [lang, dir], language);
    });
  }
});

test('counted texts take the language\'s plural forms', async () => {
  const cases = [
    ['de', 1, '1 Verknüpfung hinzugefügt.'], ['de', 2, '2 Verknüpfungen hinzugefügt.'],
    ['ru', 1, 'Добавлен 1 ярлык.'], ['ru', 3, 'Добавлено 3 ярлыка.'], ['ru', 5, 'Добавлено 5 ярлыков.'],
    ['fr', 1, '1 raccourci ajouté.'], ['ja', 2, 'ショートカットを 2 個追加しました。'],
  ];
  for (const [language, count, expected] of cases) {
    const names = Array.from({ length: count }, (_, i) => `n${i}`);
    await env.with(editPie(language, [S('a')], { shortcut_meta: names.map((name) => ({ value: S(name) })) }), async (v) => {
      await v.drop('drop', names.map((name) => `C:\\${name}.lnk`));
      await v.page.waitForFunction(() => !document.querySelector('.pie-notice').hidden);
      assert.equal(await v.page.textContent('.pie-notice'), expected, `${language} ${count}`);
    });
  }
});

test('the counts of taking hubs along take the language\'s plural forms too', async () => {
  const cases = [
    ['de', 1, '1 Hub nach /x.json exportiert.'], ['ru', 2, 'Экспортировано 2 хаба в /x.json.'],
    ['ru', 11, 'Экспортировано 11 хабов в /x.json.'], ['ar', 2, 'صُدِّر محوران (2) إلى /x.json.'],
    ['ja', 3, '/x.json に 3 個のハブをエクスポートしました。'], ['', 1, 'Exported 1 hub to /x.json.'],
  ];
  for (const [language, hubCount, expected] of cases) {
    const answers = { dialog: { value: '/x.json' }, export_hubs: { value: { path: '/x.json', hubs: hubCount } } };
    await env.with(settings(language, 'linux', answers), async (v) => {
      await v.page.click('.transfer button >> nth=0');
      await v.page.waitForFunction(() => document.querySelector('.status').textContent !== '');
      assert.equal(await v.page.textContent('.status'), expected, `${language} ${hubCount}`);
    });
  }
});

test('in German no button or label of the settings cuts its text', async () => {
  for (const platform of ['linux', 'windows']) {
    await env.with(settings('de', platform), async (v) => {
      assert.equal(await v.page.textContent('.actions .quiet'), 'Konfigurationsordner öffnen');
      assert.deepEqual(await cut(v, 'button, label, .caption, h1, h2, .section-heading p, .hint, .status'), [], platform);
      // Nor is any button pushed past the window's edge.
      assert.deepEqual(await v.page.$$eval('button', (els) => els.filter((el) => {
        const box = el.getBoundingClientRect();
        return box.left < 0 || box.right > innerWidth;
      }).map((el) => el.textContent)), [], platform);
      if (platform === 'linux') await shoot(v, 'settings-de');
    });
  }
});

test('in German the buttons and questions of taking hubs along cut no text', async () => {
  const path = '/home/u/Sicherungskopien/hubs.json';
  const answers = { dialog: { value: path }, read_hubs_file: { value: { path, hubs: ['Work', 'Bürokommunikation'] } } };
  await env.with(settings('de', 'linux', answers), async (v) => {
    assert.deepEqual(await v.page.locator('.transfer button').allTextContents(), ['Hubs exportieren…', 'Hubs importieren…']);
    await v.page.click('.transfer button >> nth=1');
    await v.page.waitForSelector('.import-choice:not([hidden]) button');
    assert.deepEqual(await v.page.locator('.import-choice button').allTextContents(),
      ['Hubs hinzufügen', 'Ersetzen…', 'Abbrechen']);
    assert.match(await v.page.textContent('.import-choice p'), /^„hubs\.json“ enthält 2 Hubs: Work, Bürokommunikation\./);
    assert.deepEqual(await cut(v, 'button, .import-choice p'), []);
    await v.page.click('.import-choice button >> nth=1');
    await v.page.waitForSelector('.import-choice button.danger');
    assert.match(await v.page.textContent('.import-choice p'), /^Ihre 2 Hubs und Ihre Einstellungen/);
    assert.deepEqual(await cut(v, 'button, .import-choice p'), []);
    await shoot(v, 'settings-import-de');
  });
});

test('in German no entry of the pie editor\'s menus, nor its empty ring\'s buttons, cuts its text', async () => {
  const items = [S('Mail'), folder('Projekte', [S('Inner')], 'F'), S('Notes')];
  await env.with(editPie('de', items), async (v) => {
    const menus = [
      ['an entry', at(120, 0), 'Umbenennen'],
      ['a folder', at(120, 120), 'In Ordner verschieben…'],
      ['the centre', at(0, 0), 'Hub umbenennen'],
      ['the empty area', at(190, 180), 'Verknüpfungen hinzufügen…'],
    ];
    for (const [what, [x, y], first] of menus) {
      await v.page.mouse.click(x, y, { button: 'right' });
      await v.page.waitForSelector('.ctx');
      assert.ok((await v.page.locator('.ctx li').allTextContents()).includes(first), what);
      assert.deepEqual(await cut(v, '.ctx li'), [], what);
      if (what === 'an entry') await shoot(v, 'pie-edit-menu-de');
      await v.page.keyboard.press('Escape');
    }
    // The list of rings to move to.
    await v.page.mouse.click(...at(120, 0), { button: 'right' });
    await v.page.locator('.ctx li', { hasText: 'In Ordner verschieben' }).click();
    assert.deepEqual(await v.page.locator('.ctx li').allTextContents(), ['Oberster Ring', 'Projekte', 'Neuer Ordner']);
    assert.deepEqual(await cut(v, '.ctx li'), []);
  });
  await env.with(editPie('de', []), async (v) => {
    assert.deepEqual(await v.page.locator('.empty-actions button').allTextContents(),
      ['+ Verknüpfungen hinzufügen', 'Neuer Ordner']);
    assert.deepEqual(await cut(v, '.empty-actions button, .center-done'), []);
  });
  // The add wedge's words, which are ours, wrap rather than end in an ellipsis.
  await env.with(editPie('de', items.slice(0, 1)), async (v) => {
    assert.equal(await v.page.textContent('.add-name'), 'Dateien hinzufügen');
    assert.equal(await v.page.$eval('.add-name', (el) => el.scrollHeight <= el.clientHeight + 1), true);
    assert.deepEqual(await cut(v, '.add-name'), []);
  });
});

test('in Arabic the settings run right to left and each name reads in its own direction', async () => {
  await env.with(settings('ar'), async (v) => {
    const box = (sel) => v.page.locator(sel).first().boundingBox();
    // The mark stands to the right of the title, the first action (Save) right of the last.
    assert.ok((await box('.header .mark')).x > (await box('.header h1')).x);
    assert.ok((await box('.actions .primary')).x > (await box('.actions .quiet >> nth=-1')).x);
    // A row's name comes first, on the right; its buttons follow to its left.
    assert.ok((await box('.hub-row .hub-name')).x > (await box('.hub-row .hub-actions')).x);
    assert.deepEqual(await v.page.$$eval('.hub-name', (els) => els.map((el) => getComputedStyle(el).direction)),
      ['ltr', 'ltr'], 'Latin names read left to right inside the right-to-left page');
    assert.deepEqual(await cut(v, 'button, label, .caption, h1, h2'), []);
    await shoot(v, 'settings-ar');
  });
  const names = [S('Mail'), S('البريد'), S('Notes')];
  await env.with({ label: 'pie', language: 'ar', answers: { get_pie_session: { value: session(hub(names, 'عمل')) } } },
    async (v) => {
      assert.deepEqual(await v.page.$$eval('.wedge-name', (els) => els.map((el) => getComputedStyle(el).direction)),
        ['ltr', 'rtl', 'ltr']);
      assert.equal(await v.page.textContent('.center-kicker'), 'Nimbrel');
      await v.move(...at(120, 0));
      await shoot(v, 'pie-ar');
    });
  // Found by typing: the Latin match and its Arabic folder each keep their own direction.
  const nested = [folder('ألعاب', [S('Mario')], 'games'), S('Notes')];
  await env.with({ label: 'pie', language: 'ar', answers: { get_pie_session: { value: session(hub(nested), { openedBy: 'keyboard' }) } } },
    async (v) => {
      for (const key of 'mar') await v.page.keyboard.press(key);
      await v.page.waitForSelector('.wedge-hint');
      assert.deepEqual(await v.page.$eval('.wedge-ui', (block) => ['.wedge-name', '.wedge-hint']
        .map((sel) => [block.querySelector(sel).textContent, getComputedStyle(block.querySelector(sel)).direction])),
      [['Mario', 'ltr'], ['ألعاب', 'rtl']]);
      assert.equal(await v.page.getAttribute('.wedge-labels', 'aria-label'), 'نتائج «mar»');
      assert.equal(await v.page.getAttribute('#pie-item-0', 'aria-label'), 'Mario، في ألعاب');
    });
  // And an Arabic name keeps its direction in an English pie.
  await env.with({ label: 'pie', answers: { get_pie_session: { value: session(hub(names)) } } }, async (v) => {
    assert.deepEqual(await v.page.$$eval('.wedge-name', (els) => els.map((el) => getComputedStyle(el).direction)),
      ['ltr', 'rtl', 'ltr']);
  });
});
