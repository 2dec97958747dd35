// The pie's keys. Wedges are picked by where a key sits, not what it types:
// the number row is read from KeyboardEvent.code, so "&" on an AZERTY
// keyboard still picks wedge 1.

export const NUMBER_ROW = [
  'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6',
  'Digit7', 'Digit8', 'Digit9', 'Digit0', 'Minus', 'Equal',
];

// What a key press asks of the pie, or null for a key it leaves alone.
// {move: ±1} steps round the ring clockwise or back, {first}/{last} jump,
// {pick: i} is wedge i by the number row, and the rest name an action.
export function keyAction(e, { edit }) {
  // Shortcuts of the system and of the web view stay theirs.
  if (e.ctrlKey || e.altKey || e.metaKey) return null;
  if (e.key === 'F10' && e.shiftKey) return edit ? { menu: true } : null;
  switch (e.key) {
    case 'ArrowRight':
    case 'ArrowDown':
      return { move: 1 };
    case 'ArrowLeft':
    case 'ArrowUp':
      return { move: -1 };
    case 'Home':
      return { first: true };
    case 'End':
      return { last: true };
    case 'Enter':
    case ' ':
      return { activate: true };
    case 'Backspace':
      return { back: true };
    case 'F2':
      return edit ? { rename: true } : null;
    case 'Delete':
      return edit ? { remove: true } : null;
    case 'ContextMenu':
      return edit ? { menu: true } : null;
    default:
      break;
  }
  const pick = NUMBER_ROW.indexOf(e.code);
  return pick >= 0 ? { pick } : null;
}

// The next wedge from `hot` among `live` (ascending indexes), `step` places
// on, wrapping round; from nowhere, forward starts at the first and back at
// the last.
export function stepAmong(live, hot, step) {
  if (live.length === 0) return null;
  const at = live.indexOf(hot);
  if (at < 0) return step > 0 ? live[0] : live[live.length - 1];
  return live[(at + step + live.length * Math.abs(step)) % live.length];
}

// Keys typed into a field are the field's, and a focused button keeps the
// keys that press it.
export function ownedByControl(target, key) {
  const tag = target?.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target?.isContentEditable) return true;
  return tag === 'BUTTON' && (key === 'Enter' || key === ' ');
}
