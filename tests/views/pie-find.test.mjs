// Typing to find in the pie: the ring of matches with their folders named,
// the best one hot, Enter, Backspace and Escape, the number row and Space
// while nothing is typed, other layouts and input methods, and the editor,
// which keeps its letters.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { suite, shortcut, folder, hub, session, config } from './harness.mjs';

const env = suite({ before, after });
const S = (name) => shortcut(name, `/apps/${name}`, name);
const tree = [
  S('Terminal'),
  folder('Games', [S('Mario Kart'), folder('Retro', [S('Marathon')], 'retro')], 'games'),
  S('Markdown Editor'),
  S('Файлы'),
  S('日本語入力'),
  S('App 7'),
];

const pie = (items = tree, extra = {}) => ({
  label: 'pie',
  answers: {
    get_pie_session: { value: session(hub(items), { openedBy: 'keyboard', ...extra }) },
    set_hub_items: { value: config([]) },
  },
});
const type = async (v, text) => {
  for (const key of text) await v.page.keyboard.press(key === ' ' ? 'Space' : key);
  await v.flush();
};
const press = async (v, ...keys) => {
  for (const key of keys) await v.page.keyboard.press(key);
  await v.flush();
};
// The ring as it reads: each wedge's name, its folder hint, and which is hot.
const ring = (v) => v.page.evaluate(() => [...document.querySelectorAll('.wedge-ui')].map((block) => [
  block.querySelector('.wedge-name')?.textContent ?? block.textContent,
  block.querySelector('.wedge-hint')?.textContent ?? null,
  block.classList.contains('hot'),
]));
const centre = (v) => v.page.evaluate(() => [
  document.querySelector('.center-kicker').textContent, document.querySelector('.center-title').textContent,
]);
const launched = async (v) => (await v.calls('launch_path')).map((c) => c.args.path);

test('typed letters show the best matches of the whole tree, the best hot, and Enter launches it', async () => {
  await env.with(pie(), async (v) => {
    await type(v, 'mar');
    assert.deepEqual(await ring(v), [
      ['Mario Kart', 'Games', true], ['Marathon', 'Retro', false], ['Markdown Editor', null, false],
    ]);
    assert.deepEqual(await centre(v), ['mar', 'Mario Kart']);
    assert.equal(await v.page.getAttribute('.wedge-labels', 'aria-label'), 'Matches for \u201cmar\u201d');
    assert.equal(await v.page.getAttribute('#pie-item-0', 'aria-label'), 'Mario Kart, in Games');
    // One more letter changes the best; the arrows walk the matches.
    await type(v, 'k');
    assert.deepEqual(await ring(v), [['Markdown Editor', null, true]]);
    await press(v, 'Backspace', 'ArrowRight');
    assert.deepEqual((await ring(v)).map(([name, , hot]) => hot && name).filter(Boolean), ['Marathon']);
    await press(v, 'Enter');
    assert.deepEqual(await launched(v), ['/apps/Marathon'], 'a click in its folder would launch it');
    assert.equal((await v.calls('close_pie')).length, 1);
  });
});

test('Backspace edits the query, Escape clears it, and the next Escape closes', async () => {
  await env.with(pie(), async (v) => {
    await type(v, 'marx');
    assert.deepEqual(await ring(v), [['No matches', null, false]]);
    assert.deepEqual(await centre(v), ['marx', 'No matches']);
    await press(v, 'Enter');
    assert.deepEqual(await launched(v), [], 'no match, nothing to launch');
    await press(v, 'Backspace');
    assert.equal((await ring(v)).length, 3);
    await press(v, 'Escape');
    assert.deepEqual((await ring(v)).map(([name]) => name), tree.map((e) => e.name), 'the hub ring is back');
    assert.deepEqual(await centre(v), ['Nimbrel', 'Work']);
    assert.equal((await v.calls('close_pie')).length, 0);
    await press(v, 'Escape');
    assert.equal((await v.calls('close_pie')).length, 1);
  });
});

test('the number row and Space act by place only while nothing is typed', async () => {
  await env.with(pie(), async (v) => {
    await press(v, 'Digit3');
    assert.deepEqual(await launched(v), ['/apps/Markdown Editor'], 'the third wedge');
  });
  await env.with(pie(), async (v) => {
    await type(v, 'app 7');
    assert.deepEqual(await centre(v), ['app 7', 'App 7'], 'the digit and the space are text');
    assert.deepEqual(await launched(v), []);
    await press(v, 'Space');
    assert.deepEqual(await centre(v), ['app 7 ', 'App 7']);
  });
});

test('a folder found opens where it lies; the centre steps out of the matches', async () => {
  await env.with(pie(), async (v) => {
    await type(v, 'retro');
    await press(v, 'Enter');
    assert.deepEqual(await ring(v), [['Marathon', null, true]], 'inside Retro, its first entry hot');
    assert.deepEqual(await centre(v), ['Back', 'Retro']);
    await press(v, 'Backspace');
    assert.deepEqual(await centre(v), ['Back', 'Games'], 'Backspace steps out as before');
  });
  await env.with(pie(), async (v) => {
    await type(v, 'ter');
    const [x, y] = await v.page.evaluate(() => {
      const r = document.querySelector('.pie-root').style;
      return [parseFloat(r.getPropertyValue('--pie-cx')), parseFloat(r.getPropertyValue('--pie-cy'))];
    });
    await v.page.mouse.click(x, y);
    await v.flush();
    assert.deepEqual(await centre(v), ['Nimbrel', 'Work']);
    assert.deepEqual(await launched(v), []);
  });
});

test('letters come as the layout types them, and text from an input method', async () => {
  await env.with(pie(), async (v) => {
    // The key that types "ф" on a Russian layout is the US "a".
    const cdp = await v.page.context().newCDPSession(v.page);
    for (const [key, code] of [['ф', 'KeyA'], ['а', 'KeyF']]) {
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key, windowsVirtualKeyCode: 65 });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: 65 });
    }
    await v.flush();
    assert.deepEqual(await centre(v), ['фа', 'Файлы']);
    await press(v, 'Escape');
    // An input method: its key goes to the hidden field, which the composed text leaves.
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Process', code: 'KeyN', windowsVirtualKeyCode: 229 });
    assert.equal(await v.page.evaluate(() => document.activeElement.className), 'find-field');
    await cdp.send('Input.imeSetComposition', { text: 'にほ', selectionStart: 2, selectionEnd: 2 });
    await v.flush();
    assert.deepEqual(await centre(v), ['Nimbrel', 'Work'], 'nothing is found while it is composed');
    await cdp.send('Input.insertText', { text: '日本' });
    await v.flush();
    await cdp.detach();
    assert.deepEqual(await centre(v), ['日本', '日本語入力']);
    assert.equal(await v.page.evaluate(() => document.activeElement.className), 'wedge-labels', 'the menu has the keys again');
    assert.equal(await v.page.getAttribute('.find-field', 'aria-hidden'), 'true');
  });
});

test('the editor keeps its letters', async () => {
  await env.with(pie(tree, { edit: true, openedBy: undefined }), async (v) => {
    await type(v, 'mar');
    assert.equal((await ring(v)).length, tree.length + 1, 'the ring and its add wedge');
    assert.deepEqual(await centre(v), ['Edit', 'Work']);
  });
});
