// Moving through the pie's folders: into one (on dwell, a click or a key),
// one level out, and what activating a wedge does: open its folder, launch
// its entry, or in the editor add files on the add wedge.
import * as bridge from './bridge.js';
import { isFolder } from './ring-tree.js';

export function createFolders(view) {
  const { st } = view;

  function cancelDwell() {
    clearTimeout(st.dwellTimer);
    st.dwellTimer = null;
  }

  // The timer opens the folder it was started for, whatever happens to the ring.
  function dwellOn(folder) {
    st.dwellTimer = setTimeout(() => {
      st.dwellTimer = null;
      if (!view.edit() || st.dragged !== null) openFolder(folder);
    }, Number(st.session.dwellMs) || 0);
  }

  function openFolder(item) {
    if (!isFolder(item)) return;
    // A match opens where it lies in the tree, not inside the ring shown.
    if (view.find.active()) return view.find.openFolder(item);
    cancelDwell();
    const keyed = st.keyed;
    st.path = [...st.path, item.id];
    st.hot = null;
    st.menu = null;
    view.render();
    // Keys go on inside the folder from its first entry.
    if (keyed) view.setHot(view.liveWedges()[0] ?? null, true);
  }

  // One level out, as the centre does; keys land on the folder left.
  function goBack() {
    if (!st.path.length) return;
    const keyed = st.keyed;
    const left = st.path[st.path.length - 1];
    st.path = st.path.slice(0, -1);
    st.hot = null;
    view.render();
    if (keyed) {
      const index = view.ring().findIndex((entry) => entry?.id === left);
      view.setHot(index >= 0 ? index : view.liveWedges()[0] ?? null, true);
    }
  }

  // What a click on wedge `index` does.
  function activate(index) {
    const edit = view.edit();
    const entry = view.ring()[index];
    if (!entry) {
      if (edit) view.editing.addViaDialog();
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

  return { cancelDwell, dwellOn, openFolder, goBack, activate };
}
