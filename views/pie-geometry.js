// Ring geometry of the pie, free of the DOM so it can be tested on its own.
// Angles are radians from the positive x axis with y pointing down the
// screen, so growing angles turn clockwise; wedge 0 is centred straight up.
import product from './product.json' with { type: 'json' };

export const MAX_PER_RING = 12;

export const R = Object.freeze({
  wedgeInner: 62,
  wedgeOuter: 160,
  glass: product.pie.ringRadius, // the host shapes the window to it until the page says more
  centerDisc: 60,
  centerHit: 58,
  hitInner: 62,
  hitOuter: product.pie.ringRadius,
  closeDistance: product.pie.reach, // the host lets the pointer through past it
});

export const LABEL_RADIUS = Object.freeze({ sparse: 110, medium: 112, dense: 114 });

const TAU = Math.PI * 2;

export function wedgeLayout(count) {
  const n = Math.max(1, count | 0);
  const slice = TAU / n;
  const gap = n === 1 ? 0.04 : Math.min(Math.PI / 60, 0.18 * slice);
  const wedges = [];
  for (let index = 0; index < n; index++) {
    const start = -Math.PI / 2 - slice / 2 + index * slice;
    const a0 = start + gap / 2;
    const a1 = start + slice - gap / 2;
    wedges.push({ index, a0, a1, mid: (a0 + a1) / 2 });
  }
  return wedges;
}

// Entries only: the add wedge does not change how dense a ring looks.
export function densityClass(entryCount) {
  if (entryCount <= 4) return 'sparse';
  if (entryCount <= 8) return 'medium';
  return 'dense';
}

// A label below the horizon puts its name above its icon, nearer the centre.
export function labelSide(mid) {
  return Math.sin(mid) > 0.15 ? 'lower' : 'upper';
}

export function pointAt(cx, cy, r, a) {
  return [cx + r * Math.cos(a), cy + r * Math.sin(a)];
}

function fmt(v) {
  return Number(v.toFixed(3));
}

export function wedgePath(cx, cy, w, inner = R.wedgeInner, outer = R.wedgeOuter) {
  const large = w.a1 - w.a0 > Math.PI ? 1 : 0;
  const [ox0, oy0] = pointAt(cx, cy, outer, w.a0);
  const [ox1, oy1] = pointAt(cx, cy, outer, w.a1);
  const [ix1, iy1] = pointAt(cx, cy, inner, w.a1);
  const [ix0, iy0] = pointAt(cx, cy, inner, w.a0);
  return (
    `M ${fmt(ox0)} ${fmt(oy0)} A ${outer} ${outer} 0 ${large} 1 ${fmt(ox1)} ${fmt(oy1)} ` +
    `L ${fmt(ix1)} ${fmt(iy1)} A ${inner} ${inner} 0 ${large} 0 ${fmt(ix0)} ${fmt(iy0)} Z`
  );
}

// A whole annulus, for a ring of one wedge: its gap straight below would
// draw as a stray divider line. The inner circle runs the other way, so it
// stays a hole under any fill rule.
export function annulusPath(cx, cy, inner = R.wedgeInner, outer = R.wedgeOuter) {
  const circle = (r, sweep) =>
    `M ${fmt(cx + r)} ${fmt(cy)} A ${r} ${r} 0 1 ${sweep} ${fmt(cx - r)} ${fmt(cy)} ` +
    `A ${r} ${r} 0 1 ${sweep} ${fmt(cx + r)} ${fmt(cy)} Z`;
  return `${circle(outer, 1)} ${circle(inner, 0)}`;
}

// What a pointer at (x, y) is over: {center: true}, {wedge: index} or {}.
// The angle is brought into [a0, a0 + 2π) of each wedge before comparing, so
// a single wedge, whose a0 lies below -π, is hit all the way round except in
// its gap.
export function hitTest(x, y, cx, cy, layout) {
  const dx = x - cx;
  const dy = y - cy;
  const d = Math.hypot(dx, dy);
  if (d <= R.centerHit) return { center: true, d };
  if (d < R.hitInner || d > R.hitOuter) return { d };
  const theta = Math.atan2(dy, dx);
  for (const w of layout) {
    const t = w.a0 + (((theta - w.a0) % TAU) + TAU) % TAU;
    if (t <= w.a1) return { wedge: w.index, d };
  }
  return { d };
}
