// The pie view: a ring of up to 12 wedges around a centre disc, following
// the pointer, opening folders on dwell, launching on click and asking the
// host to close the pie when the pointer strays.
//
// This file holds the session's life: the state every part works on, what
// the host tells, and the view the parts share. The parts take that view:
// pie-draw.js draws the ring, pie-pointer.js and pie-carry.js follow the
// pointer, pie-keyboard.js the keys, pie-folders.js moves through folders,
// pie-notice.js keeps the notice, pie-find.js finds entries by typing and
// pie-edit.js is the editor.
import { h } from './dom.js';
import * as bridge from './bridge.js';
import { walkPath } from './ring-tree.js';
import { createEditing } from './pie-edit.js';
import { EMPTY_SHAPE, measureShape, createShapeReporter } from './pie-shape.js';
import { buildParts, createDrawing } from './pie-draw.js';
import { createNotice } from './pie-notice.js';
import { createFolders } from './pie-folders.js';
import { createPointer } from './pie-pointer.js';
import { createCarry } from './pie-carry.js';
import { createKeyboard } from './pie-keyboard.js';
import { createFind } from './pie-find.js';

export { EMPTY_HINT } from './pie-draw.js';
export { NOTICE_MS, NOTICE_FADE_MS } from './pie-notice.js';
export { CLOSE_AFTER_STRAY_MS, CLOSE_AFTER_LEAVE_MS } from './pie-pointer.js';

function newState() {
  return {
    session: null,
    hub: null, // the view's own copy; edits replace it once the host answers
    path: [],
    query: '', // typed to find: while not empty the ring shows the matches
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
    live: false, // a session is shown
    focusedInSession: false, // the window had the focus during this session
  };
}

export function mountPie(container) {
  const st = newState();
  const el = h('div', { class: 'pie-root idle' });
  container.replaceChildren(el);
  const parts = buildParts();

  const view = {
    st,
    el,
    parts,
    ring: () => (st.query ? view.find.matches().map((match) => match.entry) : walkPath(st.hub, st.path).ring),
    edit: () => !!st.session?.edit,
    center: () => [Number(st.session?.centerX) || 0, Number(st.session?.centerY) || 0],
    closePie: () => bridge.closePie().then(() => pointer.hidden(), () => {}),
  };
  const shape = createShapeReporter(
    () => (st.live && !st.carried ? measureShape(el, parts.glass, ...view.center()) : EMPTY_SHAPE),
    bridge.setPieShape,
  );
  view.reshape = () => shape.update();
  view.find = createFind(view);
  const drawing = createDrawing(view);
  const notice = createNotice(view);
  const folders = createFolders(view);
  const pointer = createPointer(view);
  Object.assign(view, {
    layout: drawing.layout,
    render: drawing.render,
    renderOverlay: drawing.renderOverlay,
    setHot: drawing.setHot,
    liveWedges: drawing.liveWedges,
    focusRing: drawing.focusMenu,
    renderNotice: notice.render,
    setNotice: notice.set,
    inform: notice.inform,
    cancelClose: pointer.cancelClose,
    cancelDwell: folders.cancelDwell,
    dwellOn: folders.dwellOn,
    openFolder: folders.openFolder,
    goBack: folders.goBack,
    activate: folders.activate,
  });
  const editing = createEditing(view);
  const { reorder } = editing;
  view.editing = editing;
  view.reorder = reorder;
  parts.svg.append(parts.focusRing, reorder.mark, parts.centerDisc);
  view.carry = createCarry(view);

  function applySession(session) {
    // A close still pending from the pie's last opening must not close the new one.
    view.cancelClose();
    const carried = view.carry.movingHub();
    st.session = session && typeof session === 'object' ? session : null;
    st.hub = st.session?.hub ?? null;
    st.path = [];
    st.query = '';
    st.hot = null;
    st.keyed = false;
    st.menu = null;
    st.rename = null;
    st.notice = '';
    st.noticeAction = null;
    st.noticeFading = false;
    // A press of the last session cannot go on into this one.
    reorder.cancel();
    view.carry.reset(carried);
    st.focusedInSession = document.hasFocus();
    // The host is told the shape again with each opening.
    shape.forget();
    view.render();
    view.focusRing();
    pointer.sessionShown();
  }

  const stopPointer = pointer.attach();
  const stopKeys = createKeyboard(view).attach();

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
    view.cancelDwell();
    view.cancelClose();
    notice.stop();
    reorder.cancel();
    stopKeys();
    stopPointer();
    container.replaceChildren();
  };
}
