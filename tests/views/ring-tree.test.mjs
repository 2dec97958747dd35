import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  walkPath, replaceRing, moveEntry, renameEntry, insertAt, initialOf, addedNotice, newFolder, uuidV4,
  moveInto, moveTargets, locate, wrapInFolder,
} from '../../views/ring-tree.js';

const S = (id) => ({ type: 'shortcut', id, name: id, path: `C:\\${id}.lnk`, icon: null });
const F = (id, items = []) => ({ type: 'folder', id, name: id, icon: null, items });

test('reordering [A, B, C, D] by dropping an entry on a wedge', () => {
  const ring = ['A', 'B', 'C', 'D'].map(S);
  const names = (r) => r && r.map((x) => x.id).join('');
  const cases = [
    // [dragged, target wedge index, result or null for no change]
    ['A', 2, 'BACD'], // onto C
    ['D', 1, 'ADBC'], // onto B
    ['A', 1, null], // onto the wedge right after it
    ['A', 0, null], // onto itself
    ['A', 4, 'BCDA'], // onto the add wedge
    ['C', 0, 'CABD'],
    ['Z', 1, null], // no longer in the ring
  ];
  for (const [id, target, expected] of cases) {
    assert.equal(names(moveEntry(ring, id, target)), expected, `${id} onto ${target}`);
  }
  assert.equal(names(ring), 'ABCD', 'the ring itself is left alone');
});

test('replacing a ring touches only the ring at the path', () => {
  const inner = F('G', [S('x')]);
  const tree = [S('a'), F('F', [S('b'), inner]), S('c')];
  const next = replaceRing(tree, ['F', 'G'], [S('y')]);
  assert.deepEqual(next[1].items[1].items, [S('y')]);
  assert.equal(next[0], tree[0]);
  assert.equal(next[2], tree[2]);
  assert.equal(next[1].items[0], tree[1].items[0]);
  assert.deepEqual(tree[1].items[1].items, [S('x')], 'the old tree is unchanged');
  assert.deepEqual(replaceRing(tree, [], [S('z')]), [S('z')]);
  // A path that no longer resolves, or runs through a shortcut, loses the change.
  assert.deepEqual(replaceRing(tree, ['gone'], [S('z')]), tree);
  assert.deepEqual(replaceRing(tree, ['a'], [S('z')]), tree);
});

test('walking a folder path stops at the deepest ring still reachable', () => {
  const hub = { name: 'Hub', items: [S('a'), F('F', [F('G', [S('x')])])] };
  const cases = [
    [[], 'Hub', ['a', 'F'], true],
    [['F'], 'F', ['G'], true],
    [['F', 'G'], 'G', ['x'], true],
    [['F', 'deleted', 'G'], 'F', ['G'], false],
    [['a'], 'Hub', ['a', 'F'], false], // a shortcut is not a folder
  ];
  for (const [path, title, ids, reached] of cases) {
    const r = walkPath(hub, path);
    assert.equal(r.title, title, path.join('/'));
    assert.deepEqual(r.ring.map((x) => x.id), ids, path.join('/'));
    assert.equal(r.reached, reached, path.join('/'));
  }
  assert.deepEqual(walkPath(null, ['x']).ring, []);
});

test('hub initials and notices', () => {
  const cases = [['Work', 'W'], ['  bob', 'B'], ['   ', 'N'], ['', 'N'], [undefined, 'N'], ['élan', 'É']];
  for (const [name, initial] of cases) assert.equal(initialOf(name), initial, JSON.stringify(name));
  assert.equal(addedNotice(1), '1 shortcut added.');
  assert.equal(addedNotice(2), '2 shortcuts added.');
  assert.deepEqual(renameEntry([S('a'), S('b')], 'b', 'Bee').map((x) => x.name), ['a', 'Bee']);
});

test('putting an entry back at its index, or last when the ring has shrunk', () => {
  const ring = ['a', 'b'].map(S);
  for (const [index, expected] of [[0, 'xab'], [1, 'axb'], [2, 'abx'], [5, 'abx'], [-1, 'xab']]) {
    assert.equal(insertAt(ring, S('x'), index).map((e) => e.id).join(''), expected, `at ${index}`);
  }
  assert.equal(ring.length, 2, 'the ring itself is left alone');
});

test('a new folder is an empty folder named "Folder" with a fresh v4 id', () => {
  const a = newFolder();
  const b = newFolder();
  assert.deepEqual({ ...a, id: 0 }, { type: 'folder', id: 0, name: 'Folder', icon: null, items: [] });
  assert.match(a.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.notEqual(a.id, b.id);
  // The version and variant bits are forced whatever the random bytes are.
  assert.equal(uuidV4(new Uint8Array(16).fill(0xff)), 'ffffffff-ffff-4fff-bfff-ffffffffffff');
  assert.equal(uuidV4(new Uint8Array(16)), '00000000-0000-4000-8000-000000000000');
});

test('moving an entry between rings keeps every ring within 12 and the nesting within 253', () => {
  const full = (id) => F(id, Array.from({ length: 12 }, (_, i) => S(`${id}${i}`)));
  const tree = [S('a'), F('F', [S('b'), F('G', [S('c')])]), S('d'), full('Full')];
  const shape = (items) => items.map((x) => (x.type === 'folder' ? `${x.id}(${shape(x.items)})` : x.id)).join(' ');
  const cases = [
    // [entry, to, before index, result]
    ['a', ['F'], 1, 'F(b a G(c)) d Full(…)'],
    ['a', ['F', 'G'], undefined, 'F(b G(c a)) d Full(…)'], // last by default
    ['c', [], 0, 'c a F(b G()) d Full(…)'], // out to the top
    ['c', ['F'], undefined, 'a F(b G() c) d Full(…)'], // one level up
    ['G', [], 2, 'a F(b) G(c) d Full(…)'], // a folder takes its subtree along
    ['d', [], 0, 'd a F(b G(c)) Full(…)'], // within its ring: a reorder
    ['a', ['Full'], 0, { refused: 'full' }],
    ['F', ['F', 'G'], 0, null], // into itself
    ['a', [], 1, null], // onto the next wedge of its own ring
    ['z', ['F'], 0, null], // gone
    ['a', ['gone'], 0, null],
  ];
  const show = (r) => (r && r.items ? shape(r.items).replace(/Full\([^)]*\)/, 'Full(…)') : r);
  for (const [id, to, at, expected] of cases) {
    assert.deepEqual(show(moveInto(tree, id, to, at)), expected, `${id} to [${to}]`);
  }
  assert.equal(shape(tree).startsWith('a F(b G(c)) d'), true, 'the tree itself is left alone');

  // A chain of folders whose last ring lies 251 levels down: a folder that
  // brings two rings fits there (its deepest at 253), one level further not.
  let chain = [];
  const ids = [];
  for (let i = 251; i >= 1; i--) {
    chain = [F(`L${i}`, chain)];
    ids.unshift(`L${i}`);
  }
  const two = F('two', [F('one')]);
  assert.ok(moveInto([...chain, two], 'two', ids).items);
  assert.deepEqual(moveInto([F('x', chain), two], 'two', ['x', ...ids]), { refused: 'deep' });
  // Wrapping takes a level too.
  const at251 = moveInto([...chain, two], 'two', ids).items;
  assert.deepEqual(wrapInFolder(at251, 'two', F('new')), { refused: 'deep' });
  assert.ok(wrapInFolder([two], 'two', F('new')).items);
});

test('the rings an entry may move to leave out the entry and what it holds', () => {
  const tree = [S('a'), F('F', [F('G', [F('H')])]), F('K')];
  const names = (id) => moveTargets(tree, id).map((t) => t.names.join(' › '));
  assert.deepEqual(names('a'), ['', 'F', 'F › G', 'F › G › H', 'K']);
  assert.deepEqual(names('G'), ['', 'F', 'K']);
  assert.deepEqual(names('F'), ['', 'K']);
  assert.deepEqual(moveTargets(tree, 'G')[1].path, ['F']);
  assert.deepEqual(locate(tree, 'H'), { path: ['F', 'G'], index: 0, entry: tree[1].items[0].items[0] });
});

test('wrapping an entry in a new folder keeps its place and the ring\'s size', () => {
  const tree = [S('a'), F('F', [S('b'), S('c')])];
  const result = wrapInFolder(tree, 'b', F('new'));
  assert.deepEqual(result.items[1].items.map((x) => x.id), ['new', 'c']);
  assert.deepEqual(result.items[1].items[0].items.map((x) => x.id), ['b']);
  assert.equal(wrapInFolder(tree, 'zz', F('new')), null);
});
