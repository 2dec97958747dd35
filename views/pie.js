// The pie view: a ring of up to 12 wedges around a centre disc, following
// the pointer, opening folders on dwell, launching on click and asking the
// host to close the pie when the pointer strays. Pointer moves only toggle
// the hot wedge, the centre title and timers; the ring is rebuilt only when
// what it shows changes.
import { h, s, toggleClass } from './dom.js';
import * as bridge from './bridge.js';
import { itemIcon } from './item-icon.js';
import {
  MAX_PER_RING, R, LABEL_RADIUS, wedgeLayout, densityClass, labelSide, pointAt, wedgePath, annulusPath, hitTest,
} from './pie-geometry.js';
import { walkPath, isFolder } from './ring-tree.js';
import { createEditing } from './pie-edit.js';
import { fillLine } from './notice.js';
import { keyAction, stepAmong, ownedByControl } from './pie-keys.js';
import { DRAG_THRESHOLD_PX } from './orb.js';
import { EMPTY_SHAPE, measureShape, createShapeReporter } from './pie-shape.js';

export const CLOSE_AFTER_STRAY_MS = 180;
export const CLOSE_AFTER_LEAVE_MS = 220;
export const EMPTY_HINT = 'Right-click to add shortcuts';
// How long a notice that reports no error stays, and how long it takes to fade.
export const NOTICE_MS = 4000;
export const NOTICE_FADE_MS = 400;
// Room kept between the ring's rim and the notice below it.
const NOTICE_GAP = 10;

export function mountPie(container) {
  const st = {
    session: null,
    hub: null, // the view's own copy; edits replace it once the host answers
    path: [],
    hot: null,
    keyed: false, // the hot wedge was chosen by a key: its focus ring shows
    dwellTimer: null,
    closeTimer: null,
    notice: '',
    noticeAction: null, // {label, run}: a button after the notice's text
    noticeFading: false,
    menu: null,
    rename: null,
    dragged: null,
    filesOver: false,
    carried: false, // the orb is being dragged from the centre: the pie draws nothing
  };

  const el = h('div', { class: 'pie-root idle' });
  container.replaceChildren(el);
  let live = false;
  let focusedInSession = false; // the window had the focus during this session
  let bloomed = false;
  let layoutCache = { n: 0, wedges: [] };
  let wedgeEls = [];
  let labelEls = [];
  let noticeTimer = null;
  // A press on the centre in view mode, which may become a drag of the orb.
  let carry = null;
  let swallowClick = false;

  // Parts built once and kept, so re-rendering never detaches a focused input.
  const glass = s('circle', { class: 'glass-disc', r: R.glass, filter: 'url(#soft)' });
  const wedgeGroup = s('g', { class: 'wedges' });
  // Two strokes, light inside dark, so the ring stands out on any desktop.
  const ringOuter = s('path', { class: 'focus-ring-outer' });
  const ringInner = s('path', { class: 'focus-ring-inner' });
  const focusRing = s('g', { class: 'focus-ring', visibility: 'hidden' }, ringOuter, ringInner);
  const centerDisc = s('circle', { class: 'center-disc', r: R.centerDisc });
  // Drawing only: what it shows is told by the menu below.
  const svg = s('svg', { class: 'pie-svg', width: '100%', height: '100%', 'aria-hidden': 'true' },
    s('defs', null,
      s('filter', { id: 'soft', x: '-20%', y: '-20%', width: '140%', height: '140%' },
        s('feGaussianBlur', { in: 'SourceGraphic', stdDeviation: 8, result: 'blur' }),
        s('feMerge', null,
          s('feMergeNode', { in: 'blur' }),
          s('feMergeNode', { in: 'SourceGraphic' })))),
    glass, wedgeGroup);
  const kicker = h('div', { class: 'center-kicker' });
  // For screen readers: the centre steps back out of a folder. Pointers
  // reach the centre through the surface's hit test instead.
  const back = h('span', { class: 'center-back visually-hidden', role: 'button', tabindex: '-1' }, 'Back');
  // The menu's name and its active item say what the title shows.
  const title = h('div', { class: 'center-title', 'aria-hidden': 'true' });
  const done = h('button', { class: 'center-done', type: 'button' }, 'Done');
  const centerLabel = h('div', { class: 'center-label' }, back, kicker, title);
  const emptySlot = h('div', { class: 'empty-slot' });
  const notice = h('div', { class: 'pie-notice', role: 'status' });
  const overlay = h('div', { class: 'drop-overlay', 'aria-hidden': 'true' }, 'Drop to add');
  // The ring as a menu; the hot wedge is its active item, so the menu keeps
  // the focus while a screen reader follows the keys.
  const labels = h('div', { class: 'wedge-labels', role: 'menu', tabindex: '-1' });

  const view = {
    st,
    el,
    ring: () => walkPath(st.hub, st.path).ring,
    edit: () => !!st.session?.edit,
    center: () => [Number(st.session?.centerX) || 0, Number(st.session?.centerY) || 0],
    layout,
    render,
    renderNotice,
    renderOverlay,
    // An action disappears with its text. Without `ms` the notice stays
    // until something replaces it, as an error should; given `ms`, it has
    // faded out by then unless something else has replaced it.
    setNotice(text, action = null, ms = 0) {
      st.notice = text;
      st.noticeAction = text ? action : null;
      st.noticeFading = false;
      clearTimeout(noticeTimer);
      if (text && ms > 0) {
        const shown = st.noticeAction;
        const still = () => st.noticeAction === shown && st.notice === text;
        noticeTimer = setTimeout(() => {
          if (!still()) return;
          st.noticeFading = true;
          renderNotice();
          noticeTimer = setTimeout(() => still() && view.setNotice(''), NOTICE_FADE_MS);
        }, Math.max(0, ms - NOTICE_FADE_MS));
      }
      renderNotice();
    },
    // A notice that reports how something went well: it goes by itself.
    inform(text) {
      view.setNotice(text, null, NOTICE_MS);
    },
    cancelClose,
    openFolder,
    goBack,
    focusRing: () => focusMenu(),
    closePie: () => bridge.closePie().catch(() => {}),
  };
  const shape = createShapeReporter(
    () => (live && !st.carried ? measureShape(el, glass, ...view.center()) : EMPTY_SHAPE),
    bridge.setPieShape,
  );
  view.reshape = () => shape.update();
  const editing = createEditing(view);
  const { reorder } = editing;
  svg.append(focusRing, reorder.mark, centerDisc);

  function layout() {
    const ring = view.ring();
    const addShown = view.edit() && ring.length < MAX_PER_RING;
    const n = Math.max(1, ring.length + (addShown ? 1 : 0));
    if (layoutCache.n !== n) layoutCache = { n, wedges: wedgeLayout(n) };
    return { ring, addShown, n, wedges: layoutCache.wedges };
  }

  function cancelDwell() {
    clearTimeout(st.dwellTimer);
    st.dwellTimer = null;
  }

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

  function setHot(index, keyed = false) {
    if (st.hot !== index) {
      if (st.hot !== null) {
        toggleClass(wedgeEls[st.hot], 'hot', false);
        toggleClass(labelEls[st.hot], 'hot', false);
      }
      st.hot = index;
      if (index !== null) {
        toggleClass(wedgeEls[index], 'hot', true);
        toggleClass(labelEls[index], 'hot', true);
      }
      showTitle();
    }
    st.keyed = keyed && index !== null;
    showFocus();
  }

  // The focus ring on the hot wedge while keys lead, and the menu's active item.
  function showFocus() {
    const path = st.keyed ? wedgeEls[st.hot] : null;
    if (path) {
      const d = path.getAttribute('d');
      ringOuter.setAttribute('d', d);
      ringInner.setAttribute('d', d);
    }
    focusRing.setAttribute('visibility', path ? 'visible' : 'hidden');
    const item = st.hot === null ? null : labelEls[st.hot];
    if (item?.id) labels.setAttribute('aria-activedescendant', item.id);
    else labels.removeAttribute('aria-activedescendant');
  }

  // Gives the ring the keyboard focus unless a field or button holds it.
  function focusMenu() {
    if (!live) return;
    const active = document.activeElement;
    if (active && active !== document.body && active !== labels && el.contains(active)) return;
    labels.focus({ preventScroll: true });
  }

  // Wedges the keys can reach: those holding an entry, and the add wedge.
  function liveWedges() {
    const { ring, addShown, wedges } = layout();
    if (view.edit() && ring.length === 0) return [];
    return wedges.map((w) => w.index).filter((i) => ring[i] || (addShown && i === wedges.length - 1));
  }

  // The name the centre shows for the hot wedge: any name in a dense ring,
  // where wedges show no names, else a name cut short on its wedge.
  function hotName() {
    const nameEl = st.hot === null ? null : labelEls[st.hot]?.querySelector('.wedge-name');
    const name = nameEl?.textContent ?? '';
    if (!name) return null;
    if (el.classList.contains('dense') || nameEl.scrollWidth > nameEl.clientWidth) return name;
    return null;
  }

  function showTitle() {
    const name = hotName();
    title.textContent = name ?? walkPath(st.hub, st.path).title ?? '';
    toggleClass(title, 'full', name !== null);
    // Very long names get a smaller face so they fit the disc.
    toggleClass(title, 'long', name !== null && name.length > 36);
    // The kicker makes room while a name is shown.
    toggleClass(centerLabel, 'naming', name !== null);
  }

  function openFolder(item) {
    if (!isFolder(item)) return;
    cancelDwell();
    const keyed = st.keyed;
    st.path = [...st.path, item.id];
    st.hot = null;
    st.menu = null;
    render();
    // Keys go on inside the folder from its first entry.
    if (keyed) setHot(liveWedges()[0] ?? null, true);
  }

  // One level out, as the centre does; keys land on the folder left.
  function goBack() {
    if (!st.path.length) return;
    const keyed = st.keyed;
    const left = st.path[st.path.length - 1];
    st.path = st.path.slice(0, -1);
    st.hot = null;
    render();
    if (keyed) {
      const index = view.ring().findIndex((entry) => entry?.id === left);
      setHot(index >= 0 ? index : liveWedges()[0] ?? null, true);
    }
  }

  // What a click on wedge `index` does.
  function activate(index) {
    const edit = view.edit();
    const entry = view.ring()[index];
    if (!entry) {
      if (edit) editing.addViaDialog();
    } else if (isFolder(entry)) {
      openFolder(entry);
    } else if (!edit) {
      // Close only once the host has launched it; a failed launch keeps the
      // pie open and says why.
      const session = st.session;
      bridge.launch(entry.path).then(
        () => view.closePie(),
        (err) => {
          if (st.session === session) view.setNotice(bridge.errorText(err));
        },
      );
    }
  }

  function applySession(session) {
    // A close still pending from the pie's last opening must not close the new one.
    cancelClose();
    const carried = carry?.moving ? carry.hubId : null;
    st.session = session && typeof session === 'object' ? session : null;
    st.hub = st.session?.hub ?? null;
    st.path = [];
    st.hot = null;
    st.keyed = false;
    st.menu = null;
    st.rename = null;
    st.notice = '';
    st.noticeAction = null;
    st.noticeFading = false;
    // A press of the last session cannot go on into this one.
    reorder.cancel();
    if (carried) bridge.finishOrbDrag(carried, true).catch(() => {});
    carry = null;
    st.carried = false;
    swallowClick = false;
    focusedInSession = document.hasFocus();
    // The host is told the shape again with each opening.
    shape.forget();
    render();
    focusMenu();
  }

  function goLive() {
    if (live) return;
    live = true;
    el.replaceChildren(svg, centerLabel, emptySlot, notice, overlay, labels);
    if (!bloomed) {
      // Bloom plays once per page: the element outlives sessions.
      bloomed = true;
      el.classList.add('bloom');
      const ended = (e) => {
        if (e.target !== el) return;
        el.classList.remove('bloom');
        el.removeEventListener('animationend', ended);
      };
      el.addEventListener('animationend', ended);
    }
  }

  function goIdle() {
    if (!live) return;
    live = false;
    el.className = 'pie-root idle';
    el.removeAttribute('style');
    el.replaceChildren();
    shape.update();
  }

  function render() {
    if (!st.session || !st.hub) {
      goIdle();
      return;
    }
    goLive();
    const edit = view.edit();
    const { ring, addShown, wedges } = layout();
    const density = densityClass(ring.length);
    el.className = ['pie-root', edit && 'edit', density, el.classList.contains('bloom') && 'bloom',
      st.carried && 'carried']
      .filter(Boolean).join(' ');
    el.style.setProperty('--accent', String(st.session.accent ?? ''));
    const [cx, cy] = view.center();
    el.style.setProperty('--pie-cx', `${cx}px`);
    el.style.setProperty('--pie-cy', `${cy}px`);
    for (const c of [glass, centerDisc]) {
      c.setAttribute('cx', cx);
      c.setAttribute('cy', cy);
    }

    const emptyEdit = edit && ring.length === 0;
    wedgeEls = [];
    labelEls = [];
    if (emptyEdit) {
      wedgeGroup.replaceChildren(s('circle', { class: 'empty-ring', cx, cy, r: 111 }));
      labels.replaceChildren();
    } else {
      const radius = LABEL_RADIUS[density];
      for (const w of wedges) {
        const entry = ring[w.index];
        const isAdd = addShown && w.index === wedges.length - 1;
        const path = s('path', {
          class: ['wedge', w.index === st.hot && 'hot', isAdd && 'plus', isFolder(entry) && 'folder'],
          d: wedges.length === 1 ? annulusPath(cx, cy) : wedgePath(cx, cy, w),
          'data-index': w.index,
        });
        wedgeEls.push(path);
        const [lx, ly] = pointAt(cx, cy, radius, w.mid);
        const block = h('div', {
          class: ['wedge-ui', labelSide(w.mid), w.index === st.hot && 'hot'],
          style: { left: `${lx}px`, top: `${ly}px` },
        });
        if (entry || isAdd) {
          block.id = `pie-item-${w.index}`;
          block.setAttribute('role', 'menuitem');
          block.setAttribute('aria-label', entry ? String(entry.name ?? '') : 'Add files');
          if (isFolder(entry)) block.setAttribute('aria-haspopup', 'menu');
          // A screen reader's click lands here, past the surface's hit test.
          block.addEventListener('click', (e) => {
            e.stopPropagation();
            editing.closeMenu();
            activate(w.index);
          });
        }
        // The item's name is its label; what it shows is for the eye.
        const hidden = { 'aria-hidden': 'true' };
        if (entry) {
          const icon = itemIcon(entry).el;
          icon.setAttribute('aria-hidden', 'true');
          block.append(icon);
          if (isFolder(entry)) block.append(h('span', { class: 'folder-pip', ...hidden }));
          block.append(h('span', { class: 'wedge-name', ...hidden }, entry.name ?? ''));
        } else if (isAdd) {
          block.append(h('span', { class: 'plus-mark', ...hidden }, '+'),
            h('span', { class: 'wedge-name', ...hidden }, 'Add files'));
        } else if (!edit && ring.length === 0) {
          // An empty ring says how to fill it. The hint is pointer advice and
          // no item of the ring's menu, so screen readers are not given it.
          block.append(h('span', { class: 'empty-hint', ...hidden }, EMPTY_HINT));
        }
        labelEls.push(block);
      }
      wedgeGroup.replaceChildren(...wedgeEls);
      labels.replaceChildren(...labelEls);
    }
    if (st.hot !== null && !wedgeEls[st.hot]) st.hot = null;
    showFocus();

    kicker.textContent = st.path.length ? 'Back' : edit ? 'Edit' : 'Nimbrel';
    back.hidden = !st.path.length;
    labels.setAttribute('aria-label', walkPath(st.hub, st.path).title ?? '');
    // The back button says it; the kicker would say it twice.
    kicker.setAttribute('aria-hidden', 'true');
    showTitle();
    if (edit) centerLabel.append(done);
    else done.remove();
    for (const part of [centerLabel, overlay]) {
      part.style.left = `${cx}px`;
      part.style.top = `${cy}px`;
    }
    emptySlot.replaceChildren(...(emptyEdit ? [editing.emptyActions(cx, cy)] : []));
    renderNotice();
    renderOverlay();
    editing.renderMenu();
    editing.renderRename();
    shape.update();
  }

  function renderNotice() {
    fillLine(notice, st.notice, st.noticeAction);
    notice.hidden = !st.notice;
    toggleClass(notice, 'fading', st.noticeFading);
    // Below the ring, clear of its rim: the host keeps the centre 245 px
    // from the window's bottom, which leaves room for a few lines.
    const [, cy] = view.center();
    notice.style.top = `${cy + R.glass + NOTICE_GAP}px`;
    shape.update();
  }

  function renderOverlay() {
    overlay.hidden = !(st.filesOver && view.edit());
    shape.update();
  }

  // --- dragging the orb from the centre (view mode) ---

  // A primary press on the centre of a view-mode pie: the pie opened over the
  // orb and takes its presses, so the orb is dragged from here.
  function pressCenter(e) {
    if (view.edit() || e.button !== 0 || !st.hub) return false;
    const [cx, cy] = view.center();
    if (!hitTest(e.clientX, e.clientY, cx, cy, layout().wedges).center) return false;
    carry = { x: e.screenX, y: e.screenY, pointerId: e.pointerId, hubId: st.hub.id, moving: false };
    // Captured, so the moves and the release keep coming while the orb and the pointer leave the ring.
    try {
      el.setPointerCapture(e.pointerId);
    } catch {
      // A pointer that is already gone cannot be captured.
    }
    return true;
  }

  function moveCarry(e) {
    if ((e.buttons & 1) === 0) {
      endCarry();
      return;
    }
    if (!carry.moving && Math.hypot(e.screenX - carry.x, e.screenY - carry.y) > DRAG_THRESHOLD_PX) {
      carry.moving = true;
      cancelDwell();
      cancelClose();
      // The ring goes at once; the window stays mapped, or the pointer's grab would end.
      st.carried = true;
      el.classList.add('carried');
      shape.update();
    }
    if (carry.moving) bridge.dragOrb(carry.hubId).catch(() => {});
  }

  function endCarry() {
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

  let lastMove = null;
  function onMove(e) {
    if (!live) return;
    if (carry) {
      moveCarry(e);
      return;
    }
    if (st.carried) return;
    // The engine repeats a move where the pointer rests when the page
    // changes under it; that is no move, and must not undo a key's choice.
    if (lastMove && lastMove.x === e.clientX && lastMove.y === e.clientY) return;
    lastMove = { x: e.clientX, y: e.clientY };
    reorder.onMove(e);
    cancelClose();
    const [cx, cy] = view.center();
    const hit = hitTest(e.clientX, e.clientY, cx, cy, layout().wedges);
    if (hit.center) {
      cancelDwell();
      if (st.hot !== null) setHot(null);
      return;
    }
    const index = hit.wedge ?? null;
    if (index !== st.hot) {
      cancelDwell();
      setHot(index);
      const entry = index === null ? undefined : view.ring()[index];
      // In the editor only an entry being dragged opens folders, never into itself.
      const carrying = view.edit() && st.dragged !== null && entry?.id !== st.dragged;
      if ((!view.edit() || carrying) && isFolder(entry)) {
        // The timer opens the folder it was started for, whatever happens to the ring.
        st.dwellTimer = setTimeout(() => {
          st.dwellTimer = null;
          if (!view.edit() || st.dragged !== null) openFolder(entry);
        }, Number(st.session.dwellMs) || 0);
      }
    }
    if (!view.edit() && byPointer() && hit.d > R.closeDistance) startClose(CLOSE_AFTER_STRAY_MS);
  }

  // A pie opened by a finger, a pen or the keys was not opened by a resting
  // pointer, so the pointer going away does not close it.
  const byPointer = () => !st.session?.openedBy || st.session.openedBy === 'pointer';

  function onLeave() {
    lastMove = null;
    if (!live || view.edit() || !byPointer() || carry || st.carried) return;
    startClose(CLOSE_AFTER_LEAVE_MS);
  }

  function onClick(e) {
    if (!live || e.button !== 0) return;
    if (swallowClick || st.carried) {
      swallowClick = false;
      return;
    }
    editing.closeMenu();
    // The release of a press that marked an entry ended this click; where it
    // ended off every wedge shape it means nothing.
    if (reorder.takeEndedOff()) return;
    const edit = view.edit();
    const [cx, cy] = view.center();
    const { wedges } = layout();
    const hit = hitTest(e.clientX, e.clientY, cx, cy, wedges);
    st.keyed = false;
    if (hit.center) {
      if (st.path.length) {
        goBack();
      } else if (edit) {
        editing.openRename({ hub: true, text: st.hub.name ?? '' });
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
    activate(hit.wedge);
  }

  function onContextMenu(e) {
    e.preventDefault();
    if (!live || st.carried) return;
    const [cx, cy] = view.center();
    const { ring, wedges } = layout();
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
    editing.openMenu(e.clientX, e.clientY, target);
  }

  // A window that loses the focus mid-press never sees its release. A pie
  // that took the focus for a finger or the keys closes when it goes
  // elsewhere: a tap on another window is a tap outside the ring.
  function onBlur() {
    reorder.cancel();
    if (live && focusedInSession && !view.edit() && !byPointer()) view.closePie();
    focusedInSession = false;
  }
  function onFocus() {
    focusedInSession = true;
  }

  function onKey(e) {
    if (!live) return;
    if (e.key === 'Escape') {
      // Claimed, not left to the default: WebKitGTK hands an unclaimed key back to the
      // window, and when the pie hid meanwhile that hand-back swallowed the next key.
      e.preventDefault();
      editing.closeRename();
      editing.closeMenu();
      view.closePie();
      return;
    }
    if (ownedByControl(e.target, e.key)) return;
    if (st.menu) {
      if (editing.menuKey(e)) e.preventDefault();
      return;
    }
    const edit = view.edit();
    const act = keyAction(e, { edit });
    if (!act) return;
    e.preventDefault();
    cancelDwell();
    const reach = liveWedges();
    if ('move' in act) setHot(stepAmong(reach, st.hot, act.move), true);
    else if (act.first) setHot(reach[0] ?? null, true);
    else if (act.last) setHot(reach[reach.length - 1] ?? null, true);
    else if ('pick' in act) {
      if (!reach.includes(act.pick)) return;
      setHot(act.pick, true);
      // Without an editor a number is a click; in the editor it only points.
      if (!edit) activate(act.pick);
    } else if (act.activate) {
      if (st.hot !== null) activate(st.hot);
    } else if (act.back) goBack();
    else if (act.rename) {
      const entry = st.hot === null ? null : view.ring()[st.hot];
      if (entry) editing.openRename({ id: entry.id, text: entry.name ?? '' });
      else if (st.hot === null) editing.openRename({ hub: true, text: st.hub.name ?? '' });
    } else if (act.remove) {
      if (st.hot !== null && view.ring()[st.hot]) editing.deleteAt(st.hot);
    } else if (act.menu) openMenuByKey();
  }

  // The context menu of the hot wedge, or of the hub, beside what it is for.
  function openMenuByKey() {
    const [cx, cy] = view.center();
    const { ring, wedges } = layout();
    let target = { kind: 'center' };
    let [x, y] = [cx, cy];
    if (st.hot !== null) {
      target = ring[st.hot] ? { kind: 'entry', index: st.hot } : { kind: 'add' };
      [x, y] = pointAt(cx, cy, LABEL_RADIUS[densityClass(ring.length)], wedges[st.hot].mid);
    }
    // Kept inside the window, which a pointer's menu need not be.
    const width = Number(st.session.width) || window.innerWidth;
    const height = Number(st.session.height) || window.innerHeight;
    x = Math.max(4, Math.min(x, width - 172));
    y = Math.max(4, Math.min(y, height - 130));
    editing.openMenu(x, y, target, { keys: true });
  }

  el.addEventListener('pointermove', onMove);
  el.addEventListener('pointerleave', onLeave);
  el.addEventListener('click', onClick);
  el.addEventListener('contextmenu', onContextMenu);
  el.addEventListener('pointerdown', (e) => {
    if (!live || st.carried) return;
    if (!pressCenter(e)) reorder.onPress(e);
  });
  el.addEventListener('pointerup', (e) => {
    if (carry) endCarry();
    else reorder.onRelease(e);
  });
  for (const type of ['pointercancel', 'lostpointercapture']) {
    el.addEventListener(type, () => {
      endCarry();
      reorder.cancel();
    });
  }
  window.addEventListener('blur', onBlur);
  window.addEventListener('focus', onFocus);
  done.addEventListener('pointerdown', (e) => e.stopPropagation());
  done.addEventListener('click', (e) => {
    e.stopPropagation();
    view.closePie();
  });
  back.addEventListener('click', (e) => {
    e.stopPropagation();
    goBack();
  });
  window.addEventListener('keydown', onKey);

  let torn = false;
  const offSession = bridge.listen('pie-session', applySession);
  const offDrop = bridge.onFileDrop((drop) => editing.onDrop(drop));
  bridge.getPieSession().then(
    (session) => {
      // A session event that arrived first is newer than this answer.
      if (!torn && session && !st.session) applySession(session);
    },
    () => {},
  );

  return function teardown() {
    torn = true;
    offSession();
    offDrop();
    cancelDwell();
    cancelClose();
    clearTimeout(noticeTimer);
    reorder.cancel();
    window.removeEventListener('keydown', onKey);
    window.removeEventListener('blur', onBlur);
    window.removeEventListener('focus', onFocus);
    container.replaceChildren();
  };
}
