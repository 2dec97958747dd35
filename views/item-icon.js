// The picture of one ring entry: the folder glyph, the file's icon, or the
// first letter of its name while no icon is known.
import { h, s } from './dom.js';
import { getIcon } from './bridge.js';

const FOLDER_PATH =
  'M3 6.5A2.5 2.5 0 0 1 5.5 4h4.3c.4 0 .8.2 1.1.5l1.2 1.2c.3.3.7.5 1.1.5H18.5A2.5 2.5 0 0 1 21 8.7v8.8A2.5 2.5 0 0 1 18.5 20h-13A2.5 2.5 0 0 1 3 17.5v-11Z';

// The pie window stays loaded between openings, so icons are kept for the
// life of the page. Only successes are kept: a failed lookup is asked again.
const cache = new Map();
// Lookups under way, so entries sharing a path share one host call.
const pending = new Map();

export function cachedIcon(path) {
  return cache.get(path);
}

function lookup(path) {
  let p = pending.get(path);
  if (!p) {
    p = getIcon(path).then(
      (url) => {
        pending.delete(path);
        if (typeof url !== 'string' || !url) throw new Error('No icon');
        cache.set(path, url);
        return url;
      },
      (err) => {
        pending.delete(path);
        throw err;
      },
    );
    pending.set(path, p);
  }
  return p;
}

function folderGlyph() {
  return h(
    'span',
    { class: 'icon-wrap folder-icon', 'aria-hidden': 'true' },
    s('svg', { viewBox: '0 0 24 24', width: 28, height: 28 },
      s('path', { d: FOLDER_PATH, fill: 'currentColor', opacity: '0.92' })),
  );
}

function imageTile(url) {
  return h('span', { class: 'icon-wrap' }, h('img', { src: url, alt: '', draggable: 'false' }));
}

function letterTile(name) {
  const first = Array.from(String(name ?? ''))[0] ?? '';
  return h('span', { class: 'icon-wrap letter' }, first.toUpperCase());
}

// Returns a holder element whose content follows the entry; `show(item)`
// gives it another entry. Late answers for an earlier entry are dropped.
export function itemIcon(item) {
  const holder = h('span', { class: 'item-icon' });
  let shown = null;

  function show(next) {
    shown = next;
    if (next?.type === 'folder') {
      holder.replaceChildren(folderGlyph());
      return;
    }
    const path = typeof next?.path === 'string' ? next.path : '';
    const url = path ? cache.get(path) : undefined;
    if (url) {
      holder.replaceChildren(imageTile(url));
      return;
    }
    holder.replaceChildren(letterTile(next?.name));
    if (!path) return;
    lookup(path).then(
      (found) => {
        if (shown === next) holder.replaceChildren(imageTile(found));
      },
      () => {},
    );
  }

  show(item);
  return { el: holder, show };
}
