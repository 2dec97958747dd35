// The keys over the pie, as pie-keys.js reads them: Escape closes, arrows and
// the number row choose a wedge, Enter activates, and in the editor keys
// rename, delete and open the context menu beside what it is for. Letters
// typed in a pie that launches find entries (pie-find.js) before any of that.
import { LABEL_RADIUS, densityClass, pointAt } from './pie-geometry.js';
import { keyAction, stepAmong, ownedByControl } from './pie-keys.js';

export function createKeyboard(view) {
  const { st } = view;

  function onKey(e) {
    if (!st.live) return;
    const found = view.find.onKey(e);
    if (found === 'handled') e.preventDefault();
    if (found) return;
    if (e.key === 'Escape') {
      // Claimed, not left to the default: WebKitGTK hands an unclaimed key back to the
      // window, and when the pie hid meanwhile that hand-back swallowed the next key.
      e.preventDefault();
      view.editing.closeRename();
      view.editing.closeMenu();
      view.closePie();
      return;
    }
    if (e.target !== view.find.field && ownedByControl(e.target, e.key)) return;
    if (st.menu) {
      if (view.editing.menuKey(e)) e.preventDefault();
      return;
    }
    const edit = view.edit();
    const act = keyAction(e, { edit });
    if (!act) return;
    e.preventDefault();
    view.cancelDwell();
    const reach = view.liveWedges();
    if ('move' in act) view.setHot(stepAmong(reach, st.hot, act.move), true);
    else if (act.first) view.setHot(reach[0] ?? null, true);
    else if (act.last) view.setHot(reach[reach.length - 1] ?? null, true);
    else if ('pick' in act) {
      if (!reach.includes(act.pick)) return;
      view.setHot(act.pick, true);
      // Without an editor a number is a click; in the editor it only points.
      if (!edit) view.activate(act.pick);
    } else if (act.activate) {
      if (st.hot !== null) view.activate(st.hot);
    } else if (act.back) view.goBack();
    else if (act.rename) {
      const entry = st.hot === null ? null : view.ring()[st.hot];
      if (entry) view.editing.openRename({ id: entry.id, text: entry.name ?? '' });
      else if (st.hot === null) view.editing.openRename({ hub: true, text: st.hub.name ?? '' });
    } else if (act.remove) {
      if (st.hot !== null && view.ring()[st.hot]) view.editing.deleteAt(st.hot);
    } else if (act.menu) openMenuByKey();
  }

  // The context menu of the hot wedge, or of the hub, beside what it is for.
  function openMenuByKey() {
    const [cx, cy] = view.center();
    const { ring, wedges } = view.layout();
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
    view.editing.openMenu(x, y, target, { keys: true });
  }

  // Listens on the window; answers the function that stops.
  function attach() {
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }

  return { attach };
}
