// Pure functions over a hub's tree of entries. Rings are arrays of MenuItem
// objects; folders carry their nested ring in `items`.
import { MAX_PER_RING } from './pie-geometry.js';
import { tr, trN, filled } from './texts.js';

export const isFolder = (item) => !!item && item.type === 'folder';

// Follows the folder path from the hub's top-level ring as far as it still
// resolves: an id that is gone or no longer a folder stops the walk there.
// `reached` tells whether the whole path still resolves.
export function walkPath(hub, path) {
  let ring = Array.isArray(hub?.items) ? hub.items : [];
  let title = hub?.name ?? '';
  for (const id of path) {
    const next = ring.find((item) => item.id === id);
    if (!isFolder(next)) return { ring, title, reached: false };
    ring = Array.isArray(next.items) ? next.items : [];
    title = next.name;
  }
  return { ring, title, reached: true };
}

// A new tree with the ring at `path` replaced. When the path no longer leads
// anywhere the tree comes back unchanged.
export function replaceRing(items, path, newRing) {
  if (path.length === 0) return newRing;
  const [first, ...rest] = path;
  return items.map((item) =>
    item.id === first && isFolder(item)
      ? { ...item, items: replaceRing(item.items ?? [], rest, newRing) }
      : item,
  );
}

// Moves the entry with `id` so it lands just before the entry at `target`
// (or last, when `target` is the add wedge past the end). Returns null when
// nothing changes.
export function moveEntry(ring, id, target) {
  const t = ring.findIndex((item) => item.id === id);
  if (t < 0 || t === target) return null;
  const next = ring.slice();
  const [moved] = next.splice(t, 1);
  const at = Math.max(0, target > t ? target - 1 : target);
  if (at === t) return null;
  next.splice(at, 0, moved);
  return next;
}

// The host refuses rings nested deeper than this (a hub's own ring is level 0).
export const MAX_FOLDER_DEPTH = 253;

// Where the entry with `id` lies: the folder path of its ring, its index
// there and the entry; null when the tree does not hold it.
export function locate(items, id, path = []) {
  for (let index = 0; index < items.length; index++) {
    const entry = items[index];
    if (entry?.id === id) return { path, index, entry };
    if (isFolder(entry)) {
      const found = locate(entry.items ?? [], id, [...path, entry.id]);
      if (found) return found;
    }
  }
  return null;
}

// How many levels of rings an entry brings with it: none for a shortcut,
// one for a folder of shortcuts, and one more for each folder inside.
export function ringsWithin(entry) {
  if (!isFolder(entry)) return 0;
  return 1 + (entry.items ?? []).reduce((deepest, child) => Math.max(deepest, ringsWithin(child)), 0);
}

// Every ring an entry may move to: the top ring and every folder at any
// depth, leaving out the entry itself and whatever it holds. Each comes as
// its folder path and the names along it.
export function moveTargets(items, id) {
  const targets = [{ path: [], names: [] }];
  const visit = (ring, path, names) => {
    for (const entry of ring) {
      if (!isFolder(entry) || entry.id === id) continue;
      const here = { path: [...path, entry.id], names: [...names, String(entry.name ?? '')] };
      targets.push(here);
      visit(entry.items ?? [], here.path, here.names);
    }
  };
  visit(items, [], []);
  return targets;
}

const samePath = (a, b) => a.length === b.length && a.every((id, i) => id === b[i]);

// Moves the entry with `id` into the ring at folder path `to`, just before
// the entry at `at` there (last by default). Within its own ring this is a
// reorder. Answers {items} with the new tree, {refused: 'full'} or
// {refused: 'deep'} when the host would refuse the result, or null when
// nothing would change.
export function moveInto(items, id, to, at = Infinity) {
  const from = locate(items, id);
  if (!from || to.includes(id)) return null;
  const { ring: fromRing } = walkPath({ items }, from.path);
  if (samePath(from.path, to)) {
    const next = moveEntry(fromRing, id, Math.min(at, fromRing.length));
    return next && { items: replaceRing(items, to, next) };
  }
  const dest = walkPath({ items }, to);
  if (!dest.reached) return null;
  if (dest.ring.length >= MAX_PER_RING) return { refused: 'full' };
  if (to.length + ringsWithin(from.entry) > MAX_FOLDER_DEPTH) return { refused: 'deep' };
  const without = replaceRing(items, from.path, fromRing.filter((entry) => entry.id !== id));
  const { ring } = walkPath({ items: without }, to);
  return { items: replaceRing(without, to, insertAt(ring, from.entry, at)) };
}

// Puts the entry with `id` into `folder` (new and empty), which takes its
// place in its ring: a full ring can still gain a folder this way.
export function wrapInFolder(items, id, folder) {
  const from = locate(items, id);
  if (!from) return null;
  if (from.path.length + 1 + ringsWithin(from.entry) > MAX_FOLDER_DEPTH) return { refused: 'deep' };
  const { ring } = walkPath({ items }, from.path);
  const next = ring.map((entry) => (entry.id === id ? { ...folder, items: [entry] } : entry));
  return { items: replaceRing(items, from.path, next) };
}

// A new ring with `entry` at `index`, or last when the ring is shorter now.
export function insertAt(ring, entry, index) {
  const next = ring.slice();
  next.splice(Math.min(Math.max(0, index), next.length), 0, entry);
  return next;
}

export function renameEntry(ring, id, name) {
  return ring.map((item) => (item.id === id ? { ...item, name } : item));
}

// First character, upper-cased, of the trimmed name; "N" for a blank name.
export function initialOf(name) {
  const trimmed = String(name ?? '').trim();
  return trimmed ? Array.from(trimmed)[0].toUpperCase() : 'N';
}

export function addedNotice(count) {
  return filled(trN('%d shortcut added.', '%d shortcuts added.', count), count);
}

// A version-4 UUID in lower-case hyphenated form. Built from
// getRandomValues, which, unlike randomUUID, is also there when the page's
// origin is not treated as secure.
export function uuidV4(bytes = crypto.getRandomValues(new Uint8Array(16))) {
  const b = Uint8Array.from(bytes);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function newFolder() {
  return { type: 'folder', id: uuidV4(), name: tr('Folder'), icon: null, items: [] };
}
