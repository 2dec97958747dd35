// A line of text with at most one action button, shared by the pie's notice
// and the settings status, and the wording of an undoable delete.
import { h } from './dom.js';
import { tr, filled } from './texts.js';

// Long enough to read the line and reach for the button.
export const UNDO_MS = 6000;

export function deletedText(name) {
  return filled(tr('Deleted \u2018%s\u2019.'), String(name ?? ''));
}

// Fills `el` with `text` and, given `action` ({label, run}), a button after
// it. The button keeps its press and click to itself, so nothing under the
// line reacts to them.
export function fillLine(el, text, action = null) {
  if (!action) {
    el.replaceChildren(text);
    return;
  }
  const swallow = (e) => e.stopPropagation();
  const button = h('button', {
    type: 'button',
    class: 'notice-action',
    onPointerdown: swallow,
    onPointerup: swallow,
    onClick: (e) => {
      e.stopPropagation();
      action.run();
    },
  }, action.label);
  el.replaceChildren(text, ' ', button);
}
