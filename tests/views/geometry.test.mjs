import { test } from 'node:test';
import assert from 'node:assert/strict';
import { wedgeLayout, hitTest, densityClass, labelSide, wedgePath } from '../../views/pie-geometry.js';

const CX = 200;
const CY = 185;
// A point at distance d, `deg` degrees clockwise from straight up.
const at = (d, deg) => {
  const a = ((deg - 90) * Math.PI) / 180;
  return [CX + d * Math.cos(a), CY + d * Math.sin(a)];
};
const hit = (n, d, deg) => hitTest(...at(d, deg), CX, CY, wedgeLayout(n));

test('wedge 0 is centred straight up and the gaps are 3° from two wedges on', () => {
  for (const n of [2, 3, 5, 12]) {
    const layout = wedgeLayout(n);
    assert.equal(layout.length, n);
    assert.ok(Math.abs(layout[0].mid + Math.PI / 2) < 1e-12, `n=${n}`);
    for (const w of layout) {
      const gap = 2 * Math.PI / n - (w.a1 - w.a0);
      assert.ok(Math.abs(gap - Math.PI / 60) < 1e-12, `n=${n} wedge ${w.index}`);
    }
  }
  // Two wedges: the upper and the lower half, split at the left and the right.
  const [upper, lower] = wedgeLayout(2);
  assert.ok(Math.sin(upper.mid) < 0 && Math.sin(lower.mid) > 0);
  // Counts below one still give the single wedge.
  assert.equal(wedgeLayout(0).length, 1);
});

test('hit testing at the edges of the centre and the annulus', () => {
  const cases = [
    // [wedges, distance, degrees from up, expected]
    [4, 0, 0, 'center'],
    [4, 58, 0, 'center'],
    [4, 58.5, 0, 'none'], // the rim of the drawn centre disc
    [4, 61.9, 0, 'none'],
    [4, 62, 0, 0],
    [4, 160, 90, 1],
    [4, 170, 90, 1], // beyond the drawn wedge, still inside the glass
    [4, 178, 180, 2],
    [4, 178.1, 180, 'none'],
    // The 3° gaps: 43.5° to 46.5° between wedge 0 and wedge 1, and so on.
    [4, 120, 44, 'none'],
    [4, 120, 46, 'none'],
    [4, 120, 43, 0],
    [4, 120, 47, 1],
    [4, 120, 315, 'none'],
    [4, 120, 313, 3],
    [4, 120, 317, 0],
    [12, 120, 359, 0],
    [12, 120, 344, 'none'],
    [12, 120, 343, 11],
  ];
  for (const [n, d, deg, expected] of cases) {
    const r = hit(n, d, deg);
    const got = r.center ? 'center' : r.wedge ?? 'none';
    assert.equal(got, expected, `n=${n} d=${d} deg=${deg}`);
  }
});

test('a single wedge is hit all the way round except in its gap straight below', () => {
  // 0.04 rad is 2.29°: the gap spans 180° ± 1.15°.
  for (const deg of [0, 45, 90, 135, 178, 182, 200, 225, 270, 315, 359]) {
    assert.equal(hit(1, 120, deg).wedge, 0, `deg=${deg}`);
  }
  for (const deg of [179, 180, 181]) {
    assert.equal(hit(1, 120, deg).wedge, undefined, `deg=${deg}`);
  }
});

test('density counts entries only', () => {
  const cases = [[0, 'sparse'], [4, 'sparse'], [5, 'medium'], [8, 'medium'], [9, 'dense'], [12, 'dense']];
  for (const [count, cls] of cases) assert.equal(densityClass(count), cls, `count=${count}`);
});

test('labels below the horizon are lower; a sine of exactly 0.15 stays upper', () => {
  let mid = Math.asin(0.15);
  // Step to an angle whose sine is exactly 0.15 in floating point.
  while (Math.sin(mid) > 0.15) mid = Math.nextDown ? Math.nextDown(mid) : mid - 1e-17;
  while (Math.sin(mid) < 0.15) mid += Number.EPSILON;
  assert.equal(Math.sin(mid), 0.15);
  assert.equal(labelSide(mid), 'upper');
  assert.equal(labelSide(mid + 1e-9), 'lower');
  assert.equal(labelSide(-Math.PI / 2), 'upper');
  assert.equal(labelSide(Math.PI / 2), 'lower');
  // Twelve wedges: the five in the lower half are lower, the horizontal ones upper.
  const lower = wedgeLayout(12).filter((w) => labelSide(w.mid) === 'lower').map((w) => w.index);
  assert.deepEqual(lower, [4, 5, 6, 7, 8]);
});

test('only a wedge wider than half a turn takes the large arc', () => {
  const flags = (n) => {
    const m = /A 160 160 0 (\d) 1 .* A 62 62 0 (\d) 0/.exec(wedgePath(CX, CY, wedgeLayout(n)[0]));
    return [Number(m[1]), Number(m[2])];
  };
  assert.deepEqual(flags(1), [1, 1]);
  assert.deepEqual(flags(2), [0, 0]);
  assert.deepEqual(flags(12), [0, 0]);
});
