// The hub list of the settings window: one row per hub, and how to tell that
// a hub went away between two configurations (so its deletion can be undone).
import { h } from './dom.js';
import { initialOf } from './ring-tree.js';

export function hubRow(hub, { onEdit, onDelete }) {
  return h('div', { class: 'hub-row', role: 'listitem' },
    h('span', { class: 'hub-dot' }, initialOf(hub?.name)),
    h('span', { class: 'hub-name' }, String(hub?.name ?? '')),
    h('button', {
      type: 'button', class: 'quiet', 'aria-label': `Edit ${String(hub?.name ?? '')}`, onClick: () => onEdit(hub),
    }, 'Edit'),
    h('button', {
      type: 'button', class: 'quiet danger', 'aria-label': `Delete ${String(hub?.name ?? '')}`,
      onClick: () => onDelete(hub),
    }, 'Delete'));
}

// The hub of `before` that `after` no longer holds, with its place in
// `before`, or null. Only deleting removes hubs, one at a time.
export function vanishedHub(before, after) {
  const kept = new Set(after.map((hub) => hub?.id));
  const index = before.findIndex((hub) => hub && !kept.has(hub.id));
  return index < 0 ? null : { hub: before[index], index };
}
