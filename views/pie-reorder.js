// Reordering in edit mode: a press on an entry's drawn wedge marks it, a
// release on any drawn wedge moves it just before that wedge's entry. The
// mark lives only as long as the press that made it, and while it lives an
// insertion mark shows where the entry would land. Dwelling on a folder
// meanwhile opens it (pie.js), and a release there moves the entry into it;
// a release on the centre inside a folder moves it one level up.
import { s } from './dom.js';
import { R, hitTest } from './pie-geometry.js';
import { moveEntry } from './ring-tree.js';

const samePath = (a, b) => a.length === b.length && a.every((id, i) => id === b[i]);

export function createReorder(view, { writeRing, moveTo }) {
  const { st } = view;
  // The folder path of the ring the marked entry was pressed in.
  let from = [];
  // Drawn in the gap before the target wedge; hidden unless a move would change the ring.
  const mark = s('line', { class: 'insert-mark', visibility: 'hidden' });
  let pointerId = null;
  // Set when a marked press ends off every wedge shape, so the click that
  // follows that release does not activate the wedge under it.
  let endedOff = false;

  // The wedge whose drawn shape (radius 62 to 160) holds the point, or null.
  function drawnWedgeAt(x, y) {
    const [cx, cy] = view.center();
    const hit = hitTest(x, y, cx, cy, view.layout().wedges);
    if (hit.wedge === undefined || hit.d > R.wedgeOuter) return null;
    return hit.wedge;
  }

  function showMark(target) {
    const ring = view.ring();
    // Carried into another ring, the entry lands before whichever wedge it is over.
    const elsewhere = !ring.some((entry) => entry.id === st.dragged);
    const next = target === null ? null : elsewhere || moveEntry(ring, st.dragged, target);
    if (!next) {
      mark.setAttribute('visibility', 'hidden');
      return;
    }
    const { wedges } = view.layout();
    const w = wedges[target];
    const before = wedges[(target - 1 + wedges.length) % wedges.length];
    // Halfway across the gap between the previous wedge and the target.
    let a = w.a0;
    if (wedges.length > 1) a = (w.a0 + before.a1 + (before.a1 > w.a0 ? 2 * Math.PI : 0)) / 2;
    const [cx, cy] = view.center();
    const at = (r) => [cx + r * Math.cos(a), cy + r * Math.sin(a)];
    const [x1, y1] = at(R.wedgeInner + 2);
    const [x2, y2] = at(R.wedgeOuter - 2);
    for (const [k, v] of Object.entries({ x1, y1, x2, y2 })) mark.setAttribute(k, v.toFixed(2));
    mark.setAttribute('visibility', 'visible');
  }

  function clear() {
    const wasMarked = st.dragged !== null;
    st.dragged = null;
    mark.setAttribute('visibility', 'hidden');
    view.el.classList.remove('reordering');
    const id = pointerId;
    pointerId = null;
    if (id !== null && view.el.hasPointerCapture?.(id)) view.el.releasePointerCapture(id);
    return wasMarked;
  }

  function onPress(e) {
    endedOff = false;
    if (!view.edit() || e.button !== 0) return;
    const index = drawnWedgeAt(e.clientX, e.clientY);
    const entry = index === null ? undefined : view.ring()[index];
    if (!entry) return;
    st.dragged = entry.id;
    from = st.path.slice();
    // Captured, so the release reaches the page even outside the window.
    pointerId = e.pointerId;
    try {
      view.el.setPointerCapture(e.pointerId);
    } catch {
      pointerId = null;
    }
  }

  function onMove(e) {
    if (st.dragged === null) return;
    // Released where the page could not see it: the press is over.
    if ((e.buttons & 1) === 0) {
      clear();
      return;
    }
    view.el.classList.add('reordering');
    showMark(drawnWedgeAt(e.clientX, e.clientY));
  }

  function onRelease(e) {
    if (st.dragged === null) return;
    const id = st.dragged;
    const [cx, cy] = view.center();
    const onCenter = view.edit() && hitTest(e.clientX, e.clientY, cx, cy, view.layout().wedges).center;
    const index = view.edit() ? drawnWedgeAt(e.clientX, e.clientY) : null;
    clear();
    if (onCenter && st.path.length > 0) {
      // One level up, and the view goes along; the click that follows would step back again.
      // Carried in from that level, the entry just stays where it was.
      endedOff = true;
      const up = st.path.slice(0, -1);
      const session = st.session;
      const moved = samePath(up, from) ? Promise.resolve() : moveTo(id, up).catch(() => {});
      moved.then(() => {
        if (st.session === session) view.goBack();
      });
      return;
    }
    if (index === null) {
      endedOff = true;
      return;
    }
    if (!samePath(from, st.path)) {
      // Into the folder it was carried to: its click would open or add there too.
      endedOff = true;
      moveTo(id, st.path, index).catch(() => {});
      return;
    }
    const next = moveEntry(view.ring(), id, index);
    if (next) writeRing(next).catch(() => {});
  }

  // True once for the click that follows a release that has already done
  // all it means: off every wedge shape, on the centre, or in another ring.
  function takeEndedOff() {
    const was = endedOff;
    endedOff = false;
    return was;
  }

  return { mark, onPress, onMove, onRelease, cancel: clear, takeEndedOff };
}
