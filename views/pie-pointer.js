// The pointer over the pie: the hot wedge follows it, a rest on a folder
// opens it, a click activates, a right-click opens the editor's menu, and a
// pointer that strays from the ring or leaves the window closes the pie. A
// press on the centre may carry the orb (pie-carry.js); a press on an entry
// in the editor may reorder it (pie-reorder.js).
import * as bridge from './bridge.js';
import { R, hitTest } from './pie-geometry.js';
import { isFolder } from './ring-tree.js';

export const CLOSE_AFTER_STRAY_MS = 180;
export const CLOSE_AFTER_LEAVE_MS = 220;

export function createPointer(view) {
  const { st, el } = view;
  let lastMove = null;
  // The host shows the window first and tells the session after, so a pointer
  // can pass through and leave before the page knows what it shows; no event
  // comes after that leave. From the page's own close (or its start) to the
  // next session the pointer's events are the next session's: only whether
  // the pointer came in and went out again is kept, for that session.
  let awaiting = true;
  let passed = null; // null, 'in' or 'out'

  function cancelClose() {
    clearTimeout(st.closeTimer);
    st.closeTimer = null;
  }

  function startClose(ms) {
    cancelClose();
    st.closeTimer = setTimeout(() => {
      st.closeTimer = null;
      view.closePie();
    }, ms);
  }

  // A pie opened by a finger, a pen or the keys was not opened by a resting
  // pointer, so the pointer going away does not close it.
  const byPointer = () => !st.session?.openedBy || st.session.openedBy === 'pointer';

  function onMove(e) {
    if (!st.live || awaiting) return;
    if (view.carry.pressed()) {
      view.carry.move(e);
      return;
    }
    if (st.carried) return;
    // The engine repeats a move where the pointer rests when the page
    // changes under it; that is no move, and must not undo a key's choice.
    if (lastMove && lastMove.x === e.clientX && lastMove.y === e.clientY) return;
    lastMove = { x: e.clientX, y: e.clientY };
    view.reorder.onMove(e);
    cancelClose();
    const [cx, cy] = view.center();
    const hit = hitTest(e.clientX, e.clientY, cx, cy, view.layout().wedges);
    if (hit.center) {
      view.cancelDwell();
      if (st.hot !== null) view.setHot(null);
      return;
    }
    const index = hit.wedge ?? null;
    if (index !== st.hot) {
      view.cancelDwell();
      view.setHot(index);
      const entry = index === null ? undefined : view.ring()[index];
      // In the editor only an entry being dragged opens folders, never into itself.
      const carrying = view.edit() && st.dragged !== null && entry?.id !== st.dragged;
      if ((!view.edit() || carrying) && isFolder(entry)) view.dwellOn(entry);
    }
    if (!view.edit() && byPointer() && hit.d > R.closeDistance) startClose(CLOSE_AFTER_STRAY_MS);
  }

  function onLeave() {
    lastMove = null;
    if (!st.live || awaiting || view.edit() || !byPointer() || view.carry.pressed() || st.carried) return;
    startClose(CLOSE_AFTER_LEAVE_MS);
  }

  // Seen on the window, as the page's root takes no pointer before a session.
  function onWindowMove() {
    if (awaiting) passed = 'in';
  }
  // Hiding the window under a resting pointer reports a leave too; only a
  // pointer that came in after the close went out through the window. In a
  // session the window's leave is a leave even where the ring never saw the
  // pointer: a busy engine drawing the first ring after start folds the moves
  // of a quick exit into the leave alone.
  function onWindowOut(e) {
    if (e.relatedTarget) return;
    if (!awaiting) onLeave();
    else if (passed === 'in') passed = 'out';
  }

  // The host has hidden the window at the page's request: it shows again only
  // for a new session.
  function hidden() {
    awaiting = true;
    passed = null;
  }

  // A new session is shown: a pointer that already left it closes it as a
  // leave does.
  function sessionShown() {
    const left = awaiting && passed === 'out';
    awaiting = false;
    passed = null;
    if (left && !view.edit() && byPointer()) startClose(CLOSE_AFTER_LEAVE_MS);
  }

  function onClick(e) {
    if (!st.live || e.button !== 0) return;
    if (view.carry.takeClick()) return;
    view.editing.closeMenu();
    // The release of a press that marked an entry ended this click; where it
    // ended off every wedge shape it means nothing.
    if (view.reorder.takeEndedOff()) return;
    const edit = view.edit();
    const [cx, cy] = view.center();
    const { wedges } = view.layout();
    const hit = hitTest(e.clientX, e.clientY, cx, cy, wedges);
    st.keyed = false;
    if (hit.center) {
      // The centre steps back out of the matches first, as out of a folder.
      if (view.find.active()) {
        view.find.clear();
      } else if (st.path.length) {
        view.goBack();
      } else if (edit) {
        view.editing.openRename({ hub: true, text: st.hub.name ?? '' });
      } else {
        view.closePie();
      }
      return;
    }
    if (hit.wedge === undefined) {
      if (!edit) view.closePie();
      return;
    }
    if (st.dragged !== null) return;
    view.activate(hit.wedge);
  }

  function onContextMenu(e) {
    e.preventDefault();
    if (!st.live || st.carried) return;
    const [cx, cy] = view.center();
    const { ring, wedges } = view.layout();
    const hit = hitTest(e.clientX, e.clientY, cx, cy, wedges);
    if (!view.edit()) {
      // The pie opened over the orb and covers it: a right-click on what the
      // pie draws is the orb's right-click, and the host reopens it as the editor.
      if (hit.d <= R.glass) bridge.openPie(st.hub.id, true).catch(() => {});
      return;
    }
    let target = { kind: 'empty' };
    if (hit.center) target = { kind: 'center' };
    else if (hit.wedge !== undefined) {
      target = ring[hit.wedge] ? { kind: 'entry', index: hit.wedge } : { kind: 'add' };
    }
    view.editing.openMenu(e.clientX, e.clientY, target);
  }

  // A window that loses the focus mid-press never sees its release. A pie
  // that took the focus for a finger or the keys closes when it goes
  // elsewhere: a tap on another window is a tap outside the ring.
  function onBlur() {
    view.reorder.cancel();
    if (st.live && st.focusedInSession && !view.edit() && !byPointer()) view.closePie();
    st.focusedInSession = false;
  }
  function onFocus() {
    st.focusedInSession = true;
  }

  // Listens on the pie's element and window; answers the function that stops
  // listening on the window (the element goes with the view).
  function attach() {
    const { done, back } = view.parts;
    el.addEventListener('pointermove', onMove);
    el.addEventListener('pointerleave', onLeave);
    el.addEventListener('click', onClick);
    el.addEventListener('contextmenu', onContextMenu);
    el.addEventListener('pointerdown', (e) => {
      if (!st.live || st.carried) return;
      if (!view.carry.press(e)) view.reorder.onPress(e);
    });
    el.addEventListener('pointerup', (e) => {
      if (view.carry.pressed()) view.carry.end();
      else view.reorder.onRelease(e);
    });
    for (const type of ['pointercancel', 'lostpointercapture']) {
      el.addEventListener(type, () => {
        view.carry.end();
        view.reorder.cancel();
      });
    }
    window.addEventListener('blur', onBlur);
    window.addEventListener('focus', onFocus);
    window.addEventListener('pointermove', onWindowMove, true);
    window.addEventListener('pointerout', onWindowOut, true);
    done.addEventListener('pointerdown', (e) => e.stopPropagation());
    done.addEventListener('click', (e) => {
      e.stopPropagation();
      view.closePie();
    });
    back.addEventListener('click', (e) => {
      e.stopPropagation();
      view.goBack();
    });
    return () => {
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('pointermove', onWindowMove, true);
      window.removeEventListener('pointerout', onWindowOut, true);
    };
  }

  return { cancelClose, hidden, sessionShown, attach };
}
