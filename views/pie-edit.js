// Edit mode of the pie: adding by dialog or drop, folders, rename, delete
// with undo, the context menu, and reordering (pie-reorder.js). Every change
// of entries is sent as the hub's whole tree with only the current ring
// replaced.
import { h } from './dom.js';
import { tr, trN, filled } from './texts.js';
import * as bridge from './bridge.js';
import { MAX_PER_RING } from './pie-geometry.js';
import {
  replaceRing, renameEntry, addedNotice, newFolder as makeFolder, isFolder, walkPath, insertAt,
  locate, moveInto, moveTargets, wrapInFolder, MAX_FOLDER_DEPTH,
} from './ring-tree.js';
import { createReorder } from './pie-reorder.js';
import { UNDO_MS, deletedText } from './notice.js';

export const NOTICE_NONE_SUPPORTED = tr('No supported shortcuts were selected.');
export const NOTICE_RING_FULL = tr('This ring is full. Add a folder first.');
export const NOTICE_PICKER_FAILED = tr('Could not open file picker: %s');
export const RENAME_MAX = 32;
// The host keeps at most this many characters (code points) of a hub's name
// and cuts the rest without a word, so the field stops there and says so.
export const HUB_NAME_MAX = 24;
export const HUB_NAME_LIMIT = filled(trN('Hub names stop at %d character.', 'Hub names stop at %d characters.', HUB_NAME_MAX), HUB_NAME_MAX);
export const UNDO_FAILED = tr('Could not undo: %s');
export const NOTICE_TOO_DEEP = filled(trN('Folders can be nested at most %d level deep.', 'Folders can be nested at most %d levels deep.', MAX_FOLDER_DEPTH), MAX_FOLDER_DEPTH);
export const TOP_RING = tr('Top ring');

// Why a move was refused; `name` is the folder's, null for the top ring.
export function fullText(name) {
  const full = name === null
    ? trN('The top ring is full. A ring holds at most %d item.', 'The top ring is full. A ring holds at most %d items.', MAX_PER_RING)
    : trN('\u2018%2$s\u2019 is full. A ring holds at most %1$d item.', '\u2018%2$s\u2019 is full. A ring holds at most %1$d items.', MAX_PER_RING);
  return filled(full, MAX_PER_RING, name);
}

const DIALOG = {
  title: tr('Add shortcuts to Nimbrel'),
  acceptLabel: tr('Add'),
  filters: [{ name: tr('Shortcuts and applications'), extensions: ['lnk', 'exe', 'url'] }],
};

export function createEditing(view) {
  const { st } = view;
  let menuEl = null;
  let renameEl = null;

  // Sends the hub's whole new tree; the view's copy takes it only once the
  // host has accepted it. Rejections propagate.
  async function writeItems(items) {
    const session = st.session;
    await bridge.setHubItems(st.hub.id, items);
    if (st.session === session && st.hub) {
      st.hub = { ...st.hub, items };
      view.render();
    }
  }

  // Sends the hub's tree with the current ring replaced.
  function writeRing(newRing) {
    return writeItems(replaceRing(st.hub.items ?? [], st.path, newRing));
  }

  // Moves the entry with `id` into the ring at folder path `to`, before the
  // entry at `at` there (last by default). A move the host would refuse is
  // refused here, with its reason in the notice, and changes nothing.
  // Answers whether the tree changed.
  async function moveTo(id, to, at) {
    if (!st.hub) return false;
    const result = moveInto(st.hub.items ?? [], id, to, at);
    if (!result) return false;
    if (result.refused) {
      view.setNotice(result.refused === 'deep' ? NOTICE_TOO_DEEP
        : fullText(to.length ? walkPath(st.hub, to).title ?? '' : null));
      return false;
    }
    await writeItems(result.items);
    return true;
  }

  // Puts the entry into a new folder in its place, so even a full ring can
  // gain a folder, and opens the new folder's name for editing.
  async function moveToNewFolder(id) {
    const folder = makeFolder();
    const result = wrapInFolder(st.hub.items ?? [], id, folder);
    if (!result) return;
    if (result.refused) {
      view.setNotice(NOTICE_TOO_DEEP);
      return;
    }
    try {
      await writeItems(result.items);
    } catch {
      return;
    }
    openRename({ id: folder.id, text: folder.name });
  }

  async function addPaths(paths) {
    if (!view.edit()) return;
    const resolved = [];
    for (const path of paths) {
      try {
        resolved.push(await bridge.shortcutMeta(path));
      } catch {
        // A file that cannot become a shortcut is skipped.
      }
    }
    if (resolved.length === 0) {
      view.setNotice(NOTICE_NONE_SUPPORTED);
      return;
    }
    const ring = view.ring();
    const room = MAX_PER_RING - ring.length;
    const taken = room > 0 ? resolved.slice(0, room) : [];
    if (taken.length === 0) {
      view.setNotice(NOTICE_RING_FULL);
      return;
    }
    await writeRing([...ring, ...taken]);
    closeMenu();
    view.inform(addedNotice(taken.length));
  }

  async function addViaDialog() {
    view.cancelClose();
    closeMenu();
    view.setNotice('');
    try {
      const chosen = await bridge.openFileDialog(DIALOG);
      if (chosen === null || chosen === undefined) return;
      await addPaths(Array.isArray(chosen) ? chosen : [chosen]);
    } catch (err) {
      view.setNotice(filled(NOTICE_PICKER_FAILED, bridge.errorText(err)));
    }
  }

  async function newFolder() {
    const ring = view.ring();
    if (ring.length >= MAX_PER_RING) return;
    const folder = makeFolder();
    try {
      await writeRing([...ring, folder]);
    } catch {
      return;
    }
    closeMenu();
    openRename({ id: folder.id, text: folder.name });
  }

  async function deleteAt(index) {
    const ring = view.ring();
    const entry = ring[index];
    closeMenu();
    if (!entry) return;
    const path = st.path;
    try {
      await writeRing(ring.filter((_, i) => i !== index));
    } catch {
      return;
    }
    offerUndo(entry, path, index);
  }

  // Shows "Deleted ‘name’. Undo" for a while. Undo puts the entry back at its
  // place in the ring it was deleted from, as that ring reads now, so changes
  // made in between are kept.
  function offerUndo(entry, path, index) {
    const session = st.session;
    const undo = {
      label: tr('Undo'),
      run: async () => {
        if (st.session !== session || !st.hub) return;
        view.setNotice('');
        const { ring, reached } = walkPath(st.hub, path);
        if (!reached) {
          view.setNotice(tr('Could not undo: its folder is gone.'));
          return;
        }
        const items = replaceRing(st.hub.items ?? [], path, insertAt(ring, entry, index));
        try {
          await bridge.setHubItems(st.hub.id, items);
        } catch (err) {
          if (st.session === session) view.setNotice(filled(UNDO_FAILED, bridge.errorText(err)));
          return;
        }
        if (st.session === session && st.hub) {
          st.hub = { ...st.hub, items };
          view.render();
        }
      },
    };
    view.setNotice(deletedText(entry.name), undo, UNDO_MS);
  }

  // --- rename field ---

  function openRename({ hub = false, id = null, text = '' }) {
    // The whole name, however long: the limit is on what is typed.
    const full = String(text);
    st.rename = { hub, id, text: full, original: full, busy: false };
    renderRename();
  }

  function closeRename() {
    st.rename = null;
    renderRename();
    view.focusRing();
  }

  async function commitRename() {
    const r = st.rename;
    if (!r || !st.hub || r.busy) return;
    if (r.text === r.original) {
      // Untouched: the name stays exactly as it was.
      closeRename();
      return;
    }
    const name = r.text.trim() || (r.hub ? tr('Hub') : tr('Item'));
    r.busy = true;
    try {
      if (r.hub) {
        const session = st.session;
        await bridge.renameHub(st.hub.id, name);
        if (st.session === session && st.hub) st.hub = { ...st.hub, name };
      } else {
        await writeRing(renameEntry(view.ring(), r.id, name));
      }
    } catch {
      r.busy = false; // the field stays open with its text
      return;
    }
    if (st.rename === r) st.rename = null;
    view.render();
    view.focusRing();
  }

  function renderRename() {
    const r = st.rename;
    if (!r) {
      // Drop the reference first: removing a focused input fires blur.
      const old = renameEl;
      renameEl = null;
      old?.remove();
      view.reshape();
      return;
    }
    const [cx, cy] = view.center();
    if (renameEl && renameEl.__state === r) {
      renameEl.style.left = `${cx}px`;
      renameEl.style.top = `${cy}px`;
      return;
    }
    renameEl?.remove();
    const input = h('input', {
      type: 'text',
      // A hub's limit counts characters, which maxlength (UTF-16 units) does not.
      ...(r.hub ? {} : { maxlength: RENAME_MAX }),
      value: r.text,
      'aria-label': r.hub ? tr('Hub name') : filled(tr('New name for %s'), r.original),
      onInput: () => {
        if (r.hub && keepHubName(input)) view.inform(HUB_NAME_LIMIT);
        r.text = input.value;
      },
      onBlur: () => {
        if (st.rename === r) commitRename();
      },
    });
    const form = h('form', {
      class: 'rename',
      // A kept name longer than the limit would otherwise block Enter.
      novalidate: true,
      style: { left: `${cx}px`, top: `${cy}px` },
      onSubmit: (e) => {
        e.preventDefault();
        commitRename();
      },
    }, input);
    for (const type of ['pointerdown', 'pointerup', 'click', 'contextmenu']) {
      form.addEventListener(type, (e) => e.stopPropagation());
    }
    form.__state = r;
    renameEl = form;
    view.el.append(form);
    input.focus();
    input.select();
    view.reshape();
  }

  // Cuts a hub name typed or pasted past the limit, dropping what just came in
  // before the caret. Answers whether anything was cut.
  function keepHubName(input) {
    const excess = Array.from(input.value).length - HUB_NAME_MAX;
    if (excess <= 0) return false;
    const caret = input.selectionEnd ?? input.value.length;
    const before = Array.from(input.value.slice(0, caret));
    const after = Array.from(input.value.slice(caret));
    const fromBefore = Math.min(excess, before.length);
    const kept = before.slice(0, before.length - fromBefore).join('');
    const rest = after.slice(0, after.length - (excess - fromBefore)).join('');
    input.value = kept + rest;
    input.setSelectionRange(kept.length, kept.length);
    return true;
  }

  // --- context menu ---

  // Each entry is [label, action]; an action of null marks an entry that
  // cannot be chosen. An action is given whether the keys chose it.
  function menuEntries(target, at) {
    const finish = () => view.closePie();
    switch (target.kind) {
      case 'center':
        return [
          [tr('Rename hub'), () => openRename({ hub: true, text: st.hub.name ?? '' })],
          [tr('Delete hub'), () => {
            bridge.deleteHub(st.hub.id).catch(() => {});
            view.closePie();
          }],
          [tr('Done'), finish],
        ];
      case 'entry': {
        const entry = view.ring()[target.index];
        if (!entry) return [];
        return [
          [tr('Rename'), () => openRename({ id: entry.id, text: entry.name ?? '' })],
          [tr('Delete'), () => deleteAt(target.index)],
          ...(isFolder(entry) ? [[tr('Open folder'), () => view.openFolder(entry)]] : []),
          [tr('Move to folder\u2026'), (keys) => openMenu(at.x, at.y, { kind: 'move', id: entry.id }, { keys, inside: true })],
        ];
      }
      case 'move': {
        const items = st.hub.items ?? [];
        const here = locate(items, target.id);
        if (!here) return [];
        const isHere = (path) => path.length === here.path.length && path.every((id, i) => id === here.path[i]);
        return [
          ...moveTargets(items, target.id).map(({ path, names }) => [
            names.length ? names.join(' \u203a ') : TOP_RING,
            isHere(path) ? null : () => moveTo(target.id, path).catch(() => {}),
          ]),
          [tr('New folder'), () => moveToNewFolder(target.id)],
        ];
      }
      case 'add':
        return [[tr('New folder'), newFolder]];
      default:
        return [
          [tr('Add shortcuts\u2026'), addViaDialog],
          [tr('New folder'), newFolder],
          [tr('Done'), finish],
        ];
    }
  }

  // Opened by a key, the menu takes the focus on its first entry.
  function menuName(target) {
    if (target.kind === 'center') return filled(tr('Hub %s'), st.hub?.name ?? '');
    if (target.kind === 'entry') return String(view.ring()[target.index]?.name ?? '');
    if (target.kind === 'move') return filled(tr('Move %s to'), locate(st.hub?.items ?? [], target.id)?.entry.name ?? '');
    return tr('Ring');
  }

  // Every menu stays inside the window, where all its entries can be reached. A
  // pointer's menu opens at the pointer, on the pointer's other side where there
  // is no room; one opened by the keys, or the list of rings to move to, is moved
  // just inside.
  function openMenu(x, y, target, { keys = false, inside = keys } = {}) {
    st.menu = { x, y, target };
    renderMenu();
    if (menuEl) {
      const fit = (at, size, room) => Math.max(4, Math.min(at, room - size - 4));
      const beside = (at, size, room) => fit(at + size + 4 > room ? at - size : at, size, room);
      const place = inside ? fit : beside;
      st.menu.x = place(x, menuEl.offsetWidth, window.innerWidth);
      st.menu.y = place(y, menuEl.offsetHeight, window.innerHeight);
      menuEl.style.left = `${st.menu.x}px`;
      menuEl.style.top = `${st.menu.y}px`;
      view.reshape();
    }
    if (keys) menuEl?.querySelector('li')?.focus({ preventScroll: true });
  }

  function closeMenu() {
    if (!st.menu && !menuEl) return;
    const hadFocus = !!menuEl?.contains(document.activeElement);
    st.menu = null;
    renderMenu();
    if (hadFocus) view.focusRing();
  }

  // Up and down through the open menu's entries, Enter or Space to choose.
  // Answers whether the key was the menu's.
  function menuKey(e) {
    if (!menuEl) return false;
    const items = [...menuEl.querySelectorAll('li')];
    const at = items.indexOf(document.activeElement);
    const go = (i) => items[(i + items.length) % items.length]?.focus({ preventScroll: true });
    switch (e.key) {
      case 'ArrowDown':
        go(at + 1);
        return true;
      case 'ArrowUp':
        go(at < 0 ? -1 : at - 1);
        return true;
      case 'Home':
        go(0);
        return true;
      case 'End':
        go(-1);
        return true;
      case 'Enter':
      case ' ':
        items[at]?.click();
        return true;
      case 'Tab':
        return true; // the focus stays in the menu while it is open
      default:
        return false;
    }
  }

  function renderMenu() {
    // A menu drawn anew keeps the entry the keys were on.
    const focused = menuEl ? [...menuEl.querySelectorAll('li')].indexOf(document.activeElement) : -1;
    menuEl?.remove();
    menuEl = null;
    const m = st.menu;
    view.reshape();
    if (!m) return;
    const items = menuEntries(m.target, m).map(([label, action]) =>
      h('li', {
        role: 'menuitem',
        tabindex: '-1',
        ...(action ? {} : { class: 'current', 'aria-disabled': 'true' }),
        onClick: (e) => {
          e.stopPropagation();
          if (!action) return;
          // A click no pointer made is the keys' Enter or Space.
          const keys = e.detail === 0;
          closeMenu();
          action(keys);
        },
      }, label),
    );
    menuEl = h('ul', {
      class: ['ctx', m.target.kind === 'move' && 'moving'], role: 'menu', 'aria-label': menuName(m.target),
      style: { left: `${m.x}px`, top: `${m.y}px` },
    }, items);
    for (const type of ['pointerdown', 'pointerup', 'click']) {
      menuEl.addEventListener(type, (e) => e.stopPropagation());
    }
    menuEl.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
    });
    // Kept below the rename field, which must stay on top.
    if (renameEl) view.el.insertBefore(menuEl, renameEl);
    else view.el.append(menuEl);
    if (focused >= 0) items[Math.min(focused, items.length - 1)]?.focus({ preventScroll: true });
  }

  // --- empty ring ---

  function emptyActions(cx, cy) {
    const swallow = (e) => e.stopPropagation();
    const button = (cls, action, ...children) =>
      h('button', {
        type: 'button',
        class: cls,
        onPointerdown: swallow,
        onPointerup: swallow,
        onClick: (e) => {
          e.stopPropagation();
          action();
        },
      }, ...children);
    return h('div', { class: 'empty-actions', style: { left: `${cx}px`, top: `${cy + 76}px` } },
      button('empty-add', addViaDialog, h('span', { class: 'glyph' }, '+'), ' ', tr('Add shortcuts')),
      button('empty-folder', newFolder, tr('New folder')));
  }

  // --- files dropped on the window ---

  function onDrop(drop) {
    if (!st.session?.edit) return;
    if (drop.phase === 'enter' || drop.phase === 'over') st.filesOver = true;
    else st.filesOver = false;
    view.renderOverlay();
    if (drop.phase === 'drop') addPaths(drop.paths).catch(() => {});
  }

  const reorder = createReorder(view, { writeRing, moveTo });

  return {
    addViaDialog, addPaths, newFolder, openRename, closeRename, openMenu, closeMenu, menuKey, deleteAt,
    renderMenu, renderRename, emptyActions, onDrop, reorder,
  };
}
