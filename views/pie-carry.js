// Dragging the orb from the centre of a view-mode pie: the pie opened over
// the orb and takes its presses, so a press on the centre that travels past
// the drag threshold carries the orb, and the ring goes while it does.
import * as bridge from './bridge.js';
import { hitTest } from './pie-geometry.js';
import { DRAG_THRESHOLD_PX } from './orb.js';

export function createCarry(view) {
  const { st, el } = view;
  // The press on the centre, which may become a drag of the orb.
  let carry = null;
  // The click that follows a drag's release is the drag's end.
  let swallowClick = false;

  // A primary press on the centre: answers whether it was one.
  function press(e) {
    if (view.edit() || e.button !== 0 || !st.hub) return false;
    const [cx, cy] = view.center();
    if (!hitTest(e.clientX, e.clientY, cx, cy, view.layout().wedges).center) return false;
    carry = { x: e.screenX, y: e.screenY, pointerId: e.pointerId, hubId: st.hub.id, moving: false };
    // Captured, so the moves and the release keep coming while the orb and the pointer leave the ring.
    try {
      el.setPointerCapture(e.pointerId);
    } catch {
      // A pointer that is already gone cannot be captured.
    }
    return true;
  }

  function move(e) {
    if ((e.buttons & 1) === 0) {
      end();
      return;
    }
    if (!carry.moving && Math.hypot(e.screenX - carry.x, e.screenY - carry.y) > DRAG_THRESHOLD_PX) {
      carry.moving = true;
      view.cancelDwell();
      view.cancelClose();
      // The ring goes at once; the window stays mapped, or the pointer's grab would end.
      st.carried = true;
      el.classList.add('carried');
      view.reshape();
    }
    if (carry.moving) bridge.dragOrb(carry.hubId).catch(() => {});
  }

  function end() {
    const ended = carry;
    carry = null;
    if (!ended) return;
    if (el.hasPointerCapture?.(ended.pointerId)) el.releasePointerCapture(ended.pointerId);
    if (!ended.moving) return;
    // The click that follows this release is the drag's end, not a click on the ring.
    swallowClick = true;
    bridge.finishOrbDrag(ended.hubId, true).catch(() => {});
    view.closePie();
  }

  return {
    press,
    move,
    end,
    pressed: () => carry !== null,
    // The hub whose orb is being carried, or null.
    movingHub: () => (carry?.moving ? carry.hubId : null),
    // Answers whether the click belongs to a drag (ended, or still going) and so means nothing.
    takeClick() {
      if (!swallowClick && !st.carried) return false;
      swallowClick = false;
      return true;
    },
    // A new session: the drag of `hubId` (the last session's) ends where the orb is.
    reset(hubId) {
      if (hubId) bridge.finishOrbDrag(hubId, true).catch(() => {});
      carry = null;
      st.carried = false;
      swallowClick = false;
    },
  };
}
