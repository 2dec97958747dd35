// The hub list of the settings window: one row per hub, and how to tell that
// a hub went away between two configurations (so its deletion can be undone).
import { h } from './dom.js';
import { tr, filled } from './texts.js';
import { initialOf } from './ring-tree.js';

// Physical keys a global shortcut may use, by the key's place (event.code), named
// as the host spells them; any layout gives the same combination.
const NAMED_CODES = {
  Space: 'Space', Enter: 'Enter', Tab: 'Tab', Insert: 'Insert', Delete: 'Delete', Home: 'Home', End: 'End',
  PageUp: 'PageUp', PageDown: 'PageDown', ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
};
const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta', 'Super', 'OS', 'AltGraph']);

// The combination a key press makes, '' for a lone modifier (still being held),
// or null for a key a shortcut cannot use.
export function combinationOf(event) {
  if (MODIFIER_KEYS.has(event.key)) return '';
  const code = String(event.code ?? '');
  let key = NAMED_CODES[code] ?? null;
  if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) key = code.slice(5);
  else if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) key = code;
  if (!key) return null;
  const parts = [];
  if (event.ctrlKey) parts.push('Ctrl');
  if (event.altKey) parts.push('Alt');
  if (event.shiftKey) parts.push('Shift');
  if (event.metaKey) parts.push('Super');
  return [...parts, key].join('+');
}

// A button that shows the hub's shortcut; clicked, it records the next combination
// pressed (Escape cancels). `onShortcut(hub, text or null)` makes the change.
function shortcutField(hub, { onShortcut, onRefused }) {
  const name = String(hub?.name ?? '');
  const current = typeof hub?.shortcut === 'string' ? hub.shortcut : '';
  let recording = false;
  const show = () => {
    field.textContent = recording ? tr('Press keys\u2026') : current || tr('Set shortcut');
    field.classList.toggle('recording', recording);
    field.setAttribute('aria-pressed', String(recording));
  };
  const stop = () => {
    recording = false;
    show();
  };
  const field = h('button', {
    type: 'button', class: 'quiet shortcut-field',
    'aria-label': current ? filled(tr('Shortcut for %s: %s'), name, current) : filled(tr('Shortcut for %s: none'), name),
    onClick: () => {
      recording = !recording;
      show();
    },
    onBlur: stop,
    onKeydown: (event) => {
      if (!recording) return;
      event.preventDefault();
      event.stopPropagation();
      if (event.key === 'Escape' && !event.ctrlKey && !event.altKey && !event.metaKey) return stop();
      const combination = combinationOf(event);
      if (combination === '') return;
      stop();
      if (combination === null) return onRefused(filled(tr('%s cannot be part of a shortcut'), event.key));
      if (combination !== current) onShortcut(hub, combination);
    },
  });
  show();
  const clear = current
    ? h('button', {
      type: 'button', class: 'quiet shortcut-clear', 'aria-label': filled(tr('Clear shortcut for %s'), name),
      onClick: () => onShortcut(hub, null),
    }, '\u00d7')
    : null;
  return [field, clear];
}

// The name keeps its own width; when it and the buttons do not fit on one
// line the buttons move under it, so only a name wider than the whole row
// is cut (its title still holds all of it).
export function hubRow(hub, { onEdit, onDelete, onShortcut = () => {}, onRefused = () => {} }) {
  const name = String(hub?.name ?? '');
  return h('div', { class: 'hub-row', role: 'listitem' },
    h('span', { class: 'hub-dot' }, initialOf(hub?.name)),
    h('span', { class: 'hub-name', title: name, dir: 'auto' }, name),
    h('span', { class: 'hub-actions' },
      ...shortcutField(hub, { onShortcut, onRefused }).filter(Boolean),
      h('button', {
        type: 'button', class: 'quiet', 'aria-label': filled(tr('Edit %s'), name), onClick: () => onEdit(hub),
      }, tr('Edit')),
      h('button', {
        type: 'button', class: 'quiet danger', 'aria-label': filled(tr('Delete %s'), name),
        onClick: () => onDelete(hub),
      }, tr('Delete'))));
}

// The hub of `before` that `after` no longer holds, with its place in
// `before`, or null. Only deleting removes hubs, one at a time.
export function vanishedHub(before, after) {
  const kept = new Set(after.map((hub) => hub?.id));
  const index = before.findIndex((hub) => hub && !kept.has(hub.id));
  return index < 0 ? null : { hub: before[index], index };
}
