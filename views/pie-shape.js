// The outline of what the pie draws, for the host to shape its window to:
// without a compositor every transparent pixel of the window shows black and
// still takes the pointer. One disc for the ring, and a rect for each drawn
// part that sticks out of it (a menu, a notice, a long label).
import { MAX_SHAPE_PARTS } from './bridge.js';

export const EMPTY_SHAPE = Object.freeze({ discs: [], rects: [] });

// Parts drawn over the ring whose extent matters. Label blocks are wider
// than what they show, so their tiles and names count, not the blocks.
const DRAWN = [
  '.wedge-ui .icon-wrap', '.wedge-ui .wedge-name', '.wedge-ui .wedge-hint', '.wedge-ui .plus-mark', '.empty-hint',
  '.center-label', '.empty-actions button', '.drop-overlay', '.pie-notice', '.ctx', '.rename',
].join(', ');

// Measures the drawn pie under `root`, centred on (cx, cy), the ring being
// the circle `glass`. Figures are whole CSS pixels, rounded outwards and cut
// to the window.
export function measureShape(root, glass, cx, cy) {
  if (!glass?.isConnected) return EMPTY_SHAPE;
  // The blur around the glass is left out: over black it would be a dark halo.
  const stroke = parseFloat(getComputedStyle(glass).strokeWidth) || 0;
  const r = Number(glass.getAttribute('r')) + stroke / 2;
  // The first session's bloom scales the whole page about the centre; the
  // shape is that of the page at rest.
  const box = root.getBoundingClientRect();
  const scale = root.offsetWidth > 0 && box.width > 0 ? box.width / root.offsetWidth : 1;
  const unscale = (x, c) => c + (x - c) / scale;
  const width = window.innerWidth;
  const height = window.innerHeight;

  const rects = [];
  for (const part of root.querySelectorAll(DRAWN)) {
    const b = part.getBoundingClientRect();
    if (b.width <= 0 || b.height <= 0) continue;
    const x0 = unscale(b.left, cx);
    const x1 = unscale(b.right, cx);
    const y0 = unscale(b.top, cy);
    const y1 = unscale(b.bottom, cy);
    const inside = [[x0, y0], [x1, y0], [x0, y1], [x1, y1]]
      .every(([x, y]) => Math.hypot(x - cx, y - cy) <= r);
    if (inside) continue;
    const left = Math.max(0, Math.floor(x0));
    const top = Math.max(0, Math.floor(y0));
    const right = Math.min(width, Math.ceil(x1));
    const bottom = Math.min(height, Math.ceil(y1));
    if (right > left && bottom > top) rects.push({ x: left, y: top, width: right - left, height: bottom - top });
  }
  return { discs: [{ x: Math.round(cx), y: Math.round(cy), r: Math.ceil(r) }], rects: capRects(rects) };
}

// The host takes a limited number of rects: the last ones merge into one
// that covers them all.
function capRects(rects) {
  if (rects.length <= MAX_SHAPE_PARTS) return rects;
  const kept = rects.slice(0, MAX_SHAPE_PARTS - 1);
  const rest = rects.slice(MAX_SHAPE_PARTS - 1);
  const x = Math.min(...rest.map((q) => q.x));
  const y = Math.min(...rest.map((q) => q.y));
  const right = Math.max(...rest.map((q) => q.x + q.width));
  const bottom = Math.max(...rest.map((q) => q.y + q.height));
  return [...kept, { x, y, width: right - x, height: bottom - y }];
}

// Sends the shape whenever it differs from the last one sent. Measuring waits
// for the end of the current task, so a burst of renders sends once, and
// nothing on the way to the first paint waits for the host.
export function createShapeReporter(measure, send) {
  let last = null;
  let queued = false;
  return {
    update() {
      if (queued) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        const shape = measure();
        const key = JSON.stringify(shape);
        if (key === last) return;
        last = key;
        send(shape).catch(() => {});
      });
    },
    // The next update is sent even if it matches the last one.
    forget() {
      last = null;
    },
  };
}
