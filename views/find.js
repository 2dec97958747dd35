// Finding entries by name across a hub's whole tree: how a name and a query
// are compared (case, accents and letters with a stroke or a ligature
// folded away), how a match ranks, and the best matches in tree order
// within each rank. No DOM.
import { isFolder } from './ring-tree.js';

// Letters that decomposition leaves whole: no separate mark to drop.
const FOLDS = {
  'ł': 'l', 'ø': 'o', 'ß': 'ss', 'đ': 'd', 'ð': 'd', 'þ': 'th', 'æ': 'ae', 'œ': 'oe',
  'ħ': 'h', 'ı': 'i', 'ŀ': 'l', 'ŧ': 't', 'ƒ': 'f', 'ĸ': 'k', 'ŋ': 'n',
};
const FOLDED = new RegExp(`[${Object.keys(FOLDS).join('')}]`, 'gu');

// The text as it is compared: lower case, compatibility-decomposed, without
// combining marks.
export function fold(text) {
  return String(text ?? '')
    .toLowerCase()
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .replace(FOLDED, (c) => FOLDS[c]);
}

// How well a name matches, best first; NONE for no match.
export const RANK = Object.freeze({ PREFIX: 0, WORD_STARTS: 1, WORDS_IN_ORDER: 2, ANYWHERE: 3, NONE: 4 });

// A name's words: runs of letters and digits, a lower-case letter followed
// by a capital starting a new one ("OpenOffice" is "open" and "office").
export function words(name) {
  const split = String(name ?? '').replace(/(\p{Ll})(\p{Lu})/gu, '$1 $2');
  return fold(split).split(/[^\p{L}\p{N}]+/u).filter(Boolean);
}

const queryWords = (query) => fold(query).split(/\s+/u).filter(Boolean);

// Each of `parts`, in order, found at or after the previous one's end by `find`.
function inOrder(parts, find) {
  let from = 0;
  for (const part of parts) {
    const at = find(part, from);
    if (at < 0) return false;
    from = at;
  }
  return true;
}

export function rank(name, query) {
  const wanted = queryWords(query);
  if (!wanted.length) return RANK.NONE;
  const whole = fold(name);
  if (whole.startsWith(wanted.join(' ')) || whole.startsWith(fold(query).trimStart())) return RANK.PREFIX;
  const own = words(name);
  // Each query word starts a word of the name, later words after earlier ones.
  const startsWords = inOrder(wanted, (part, from) => {
    const at = own.findIndex((word, i) => i >= from && word.startsWith(part));
    return at < 0 ? -1 : at + 1;
  });
  if (startsWords) return RANK.WORD_STARTS;
  const inText = inOrder(wanted, (part, from) => {
    const at = whole.indexOf(part, from);
    return at < 0 ? -1 : at + part.length;
  });
  if (inText) return RANK.WORDS_IN_ORDER;
  if (wanted.every((part) => whole.includes(part))) return RANK.ANYWHERE;
  return RANK.NONE;
}

// At most this many matches: one ring's worth.
export const MAX_MATCHES = 12;

// Every entry of the tree, folders included, in tree order (a folder before
// what it holds), with the folder path of its ring and the name of the folder
// it is in (none at the top).
export function* entriesOf(items, path = [], folderName = null) {
  for (const entry of Array.isArray(items) ? items : []) {
    if (!entry || typeof entry !== 'object') continue;
    yield { entry, path, folder: folderName };
    if (isFolder(entry)) yield* entriesOf(entry.items, [...path, entry.id], String(entry.name ?? ''));
  }
}

// The best matches for `query` in the hub's tree: by rank, ties in tree order.
export function findEntries(items, query, limit = MAX_MATCHES) {
  const found = [];
  let order = 0;
  for (const place of entriesOf(items)) {
    const r = rank(place.entry.name, query);
    if (r !== RANK.NONE) found.push({ ...place, rank: r, order: order++ });
  }
  found.sort((a, b) => a.rank - b.rank || a.order - b.order);
  return found.slice(0, limit).map(({ order: _, ...match }) => match);
}
