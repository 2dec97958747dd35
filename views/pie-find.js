// Typing to find. In a pie the keys reach (opened by a hub's shortcut, the
// keys or a press on the orb), letters find entries by name across the hub's
// whole tree (find.js): the ring shows the best matches, an entry inside a
// folder with that folder's name under its own, and the best is hot. Enter
// or a click acts on a match as a click in its own ring would; Backspace
// edits the query, Escape clears it, and the next Escape closes as ever.
//
// Letters are read from KeyboardEvent.key, so every layout types what it
// shows. Text from an input method, and accents made with dead keys, arrive
// through a hidden field that takes the focus only while they are composed;
// the ring's menu keeps it otherwise, so screen readers follow as before.
import { h } from './dom.js';
import { tr, filled } from './texts.js';
import { findEntries } from './find.js';
import { NUMBER_ROW } from './pie-keys.js';

export const NO_MATCHES = tr('No matches');
// What the ring's menu is called while it shows matches.
export const matchesLabel = (query) => filled(tr('Matches for \u201c%s\u201d'), query);
// A match inside a folder, for screen readers.
export const inFolderLabel = (name, folder) => filled(tr('%s, in %s'), name, folder);

// Keys that start or go on composing text: the field takes them.
const composing = (e) => e.isComposing || e.key === 'Process' || e.key === 'Dead' || e.keyCode === 229;

// One character of text, not a key's name ("a", "é", "字", but not "Enter").
const typesText = (key) => typeof key === 'string' && [...key].length === 1 && !/\p{Cc}/u.test(key);

export function createFind(view) {
  const { st } = view;
  let cache = { hub: undefined, query: undefined, matches: [] };
  // Out of the accessibility tree, out of the tab order and out of sight; it
  // only ever holds text being composed.
  const field = h('input', {
    class: 'find-field', type: 'text', tabindex: '-1', 'aria-hidden': 'true', autocomplete: 'off',
    spellcheck: 'false',
  });

  const active = () => st.query !== '';
  // Only a pie that launches: the editor keeps its letters for its own keys.
  const usable = () => st.live && !view.edit() && !st.menu && !st.rename && !st.carried;

  function matches() {
    if (cache.hub !== st.hub || cache.query !== st.query) {
      cache = { hub: st.hub, query: st.query, matches: active() ? findEntries(st.hub?.items, st.query) : [] };
    }
    return cache.matches;
  }

  const matchAt = (index) => (active() ? matches()[index] ?? null : null);

  function setQuery(query) {
    if (query === st.query) return;
    st.query = query;
    view.cancelDwell();
    st.hot = null;
    view.render();
    // The best match is hot, and the keys lead from it.
    if (active()) view.setHot(matches().length ? 0 : null, true);
    else view.setHot(view.liveWedges()[0] ?? null, true);
  }

  const clear = () => setQuery('');
  const type = (text) => text && setQuery(st.query + text);

  function backspace() {
    const chars = [...st.query];
    chars.pop();
    setQuery(chars.join(''));
  }

  // A folder among the matches opens where it lies in the tree.
  function openMatch(match) {
    view.cancelDwell();
    st.query = '';
    st.path = [...match.path, match.entry.id];
    st.hot = null;
    st.menu = null;
    view.render();
    view.setHot(view.liveWedges()[0] ?? null, true);
  }

  const openFolder = (item) => {
    const match = matches().find((m) => m.entry === item);
    if (match) openMatch(match);
  };

  function returnFocus() {
    field.value = '';
    if (document.activeElement === field) view.parts.labels.focus({ preventScroll: true });
  }

  field.addEventListener('compositionend', (e) => {
    if (usable()) type(e.data ?? '');
    returnFocus();
  });
  // Text the field took outside a composition: a dead key's accented letter.
  field.addEventListener('input', (e) => {
    if (e.isComposing) return;
    if (usable()) type(field.value);
    returnFocus();
  });
  field.addEventListener('blur', () => {
    field.value = '';
  });

  // What a key press does to the query: 'handled' (the page keeps the key),
  // 'composing' (the field takes it, as the system delivers it), or null for
  // a key the pie's other keys decide.
  function onKey(e) {
    if (!usable()) return null;
    if (composing(e)) {
      if (document.activeElement !== field) field.focus({ preventScroll: true });
      return 'composing';
    }
    if (e.ctrlKey || e.metaKey || (e.altKey && !e.getModifierState?.('AltGraph'))) return null;
    if (e.key === 'Escape') {
      if (!active()) return null;
      clear();
      return 'handled';
    }
    if (e.key === 'Backspace') {
      if (!active()) return null;
      backspace();
      return 'handled';
    }
    if (!typesText(e.key)) return null;
    // With nothing typed, Space activates and the number row picks by place.
    if (!active() && (e.key === ' ' || NUMBER_ROW.includes(e.code))) return null;
    // The field is composing or has just been given text: its input event says what.
    if (e.target === field) return 'composing';
    type(e.key);
    return 'handled';
  }

  return { field, active, matches, matchAt, clear, openMatch, openFolder, onKey };
}
