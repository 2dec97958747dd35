// Finding entries by name: folding case and accents, the ranks, and the
// best matches across a hub's tree in rank and then tree order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fold, words, rank, RANK, findEntries, MAX_MATCHES } from '../../views/find.js';

const S = (name, id = name) => ({ type: 'shortcut', id, name, path: `/apps/${id}`, icon: null });
const F = (name, items = [], id = name) => ({ type: 'folder', id, name, icon: null, items });

test('names and queries compare without case, accents or stroked letters', () => {
  const cases = [
    ['Éditeur', 'editeur'],
    ['ŁÓDŹ', 'lodz'],
    ['Øresund', 'oresund'],
    ['Straße', 'strasse'],
    ['ﬁle', 'file'], // a compatibility ligature decomposes
    ['Ærø', 'aero'],
    ['Ｗｉｄｅ', 'wide'], // full-width letters
    ['İstanbul', 'istanbul'],
  ];
  for (const [text, folded] of cases) assert.equal(fold(text), folded, text);
  assert.deepEqual(words('OpenOffice Writer-2'), ['open', 'office', 'writer', '2']);
});

test('a match ranks by where the query falls in the name', () => {
  const cases = [
    // [name, query, rank]
    ['Visual Studio Code', 'vis', RANK.PREFIX],
    ['Visual Studio Code', 'VISUAL STU', RANK.PREFIX],
    ['Visual Studio Code', 'code', RANK.WORD_STARTS],
    ['Visual Studio Code', 'stu co', RANK.WORD_STARTS],
    ['OpenOffice', 'off', RANK.WORD_STARTS], // a capital starts a word
    ['Visual Studio Code', 'sual', RANK.WORDS_IN_ORDER],
    ['Visual Studio Code', 'sual dio', RANK.WORDS_IN_ORDER],
    ['Visual Studio Code', 'code vis', RANK.ANYWHERE],
    ['Visual Studio Code', 'ode', RANK.WORDS_IN_ORDER],
    ['Visual Studio Code', 'cod vis x', RANK.NONE],
    ['Éditeur de texte', 'edit', RANK.PREFIX],
    ['Mapa Łódź', 'lodz', RANK.WORD_STARTS],
    ['Straße', 'strasse', RANK.PREFIX],
    ['Anything', '   ', RANK.NONE],
    ['', 'a', RANK.NONE],
  ];
  for (const [name, query, expected] of cases) assert.equal(rank(name, query), expected, `${name} / ${query}`);
});

test('the best matches come from the whole tree, by rank, ties in tree order', () => {
  const tree = [
    S('Terminal'),
    F('Games', [S('Mario Kart'), F('Retro', [S('Marathon')])]),
    S('Summary'),
    S('Markdown Editor'),
    F('Maps'),
  ];
  const found = (query) => findEntries(tree, query).map((m) => [m.entry.name, m.folder]);
  const cases = [
    ['mar', [['Mario Kart', 'Games'], ['Marathon', 'Retro'], ['Markdown Editor', null], ['Summary', null]]],
    ['ma', [['Mario Kart', 'Games'], ['Marathon', 'Retro'], ['Markdown Editor', null], ['Maps', null],
      ['Summary', null]]],
    ['mark', [['Markdown Editor', null]]], // no word of 'Mario Kart' holds it
    ['ed', [['Markdown Editor', null]]],
    ['ret', [['Retro', 'Games']]], // folders are found too
    ['kart mario', [['Mario Kart', 'Games']]],
    ['zzz', []],
  ];
  for (const [query, expected] of cases) assert.deepEqual(found(query), expected, query);
  // A match carries the folder path of its ring.
  assert.deepEqual(findEntries(tree, 'marat')[0].path, ['Games', 'Retro']);
});

test('at most one ring of matches', () => {
  const many = Array.from({ length: 20 }, (_, i) => S(`App ${i}`));
  assert.equal(findEntries(many, 'app').length, MAX_MATCHES);
  assert.deepEqual(findEntries(many, 'app').map((m) => m.entry.name).slice(0, 2), ['App 0', 'App 1']);
});
