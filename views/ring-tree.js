// Pure functions over a hub's tree of entries. Rings are arrays of MenuItem
// objects; folders carry their nested ring in `items`.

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
  return `${count} shortcut${count === 1 ? '' : 's'} added.`;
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
  return { type: 'folder', id: uuidV4(), name: 'Folder', icon: null, items: [] };
}
