// The page's only way to the host. The host injects `window.__nimbrel`
// before any page script runs (docs/transport.md); without it the page is
// not inside Nimbrel and every call fails quietly.

function host() {
  return globalThis.__nimbrel ?? null;
}

export function hasHost() {
  return host() !== null;
}

// False where the host's renderer cannot run endless animations cleanly (the orbs'
// glow smears and keeps every orb repainting there); the page then holds them still.
export function idleAnimations() {
  const h = host();
  return !h || h.idleAnimations !== false;
}

// The label of the window this page runs in, '' without a host.
export function windowLabel() {
  const h = host();
  return h && typeof h.label === 'string' ? h.label : '';
}

function request(kind, body) {
  const h = host();
  if (!h) return Promise.reject('No host');
  try {
    return Promise.resolve(h.request(kind, body));
  } catch (err) {
    return Promise.reject(err);
  }
}

export function invoke(cmd, args = {}) {
  return request('invoke', { cmd, args });
}

// Turns a rejection into the text the user may be shown: the host rejects
// with its error text, anything else is described as well as we can.
export function errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

export const getConfig = () => invoke('get_config');
export const getIcon = (path) => invoke('get_icon', { path });
export const saveSettings = (dwellMs, accent) => invoke('save_settings', { dwellMs, accent });
export const createHub = () => invoke('create_hub');
export const deleteHub = (id) => invoke('delete_hub', { id });
export const setHubShortcut = (id, shortcut) => invoke('set_hub_shortcut', { id, shortcut });
export const renameHub = (id, name) => invoke('rename_hub', { id, name });
export const setHubItems = (id, items) => invoke('set_hub_items', { id, items });
export const launch = (path) => invoke('launch_path', { path });
// `openedBy` ("touch", "pen" or "keyboard") is sent only when it is not the pointer.
export const openPie = (id, edit, openedBy) => invoke('open_pie', openedBy ? { id, edit, openedBy } : { id, edit });
export const closePie = () => invoke('close_pie');
export const shortcutMeta = (path) => invoke('shortcut_meta', { path });
export const getPieSession = () => invoke('get_pie_session');
export const dragOrb = (id) => invoke('drag_orb', { id });
// `fromPie`: the orb was dragged from its open pie, whose page cannot quiet the orb's.
export const finishOrbDrag = (id, fromPie = false) => invoke('finish_orb_drag', fromPie ? { id, fromPie } : { id });
// What the pie window draws, so the host can shape the window to it where nothing
// composites its transparency: discs ({x, y, r}) and rects ({x, y, width, height}) in
// the page's CSS pixels from the window's top-left. The host takes at most 16 of each.
export const MAX_SHAPE_PARTS = 16;
export function setPieShape(shape) {
  const finite = (o, keys) => o && keys.every((k) => Number.isFinite(o[k]));
  const pick = (list, keys) => (Array.isArray(list) ? list : [])
    .filter((o) => finite(o, keys))
    .slice(0, MAX_SHAPE_PARTS)
    .map((o) => Object.fromEntries(keys.map((k) => [k, o[k]])));
  return invoke('set_pie_shape', {
    discs: pick(shape?.discs, ['x', 'y', 'r']),
    rects: pick(shape?.rects, ['x', 'y', 'width', 'height']),
  });
}
export const restoreHub = (hub, index) => invoke('restore_hub', { hub, index });
export const getHostInfo = () => invoke('get_host_info');
export const exportHubs = (path) => invoke('export_hubs', { path });
// What a hubs file holds ({path, hubs: [names]}), or the reader's reason it cannot be used.
export const readHubsFile = (path) => invoke('read_hubs_file', { path });
// `mode`: "add" or "replace"; answers {config, hubs, keptAside}.
export const importHubs = (path, mode) => invoke('import_hubs', { path, mode });
export const openConfigFolder = () => invoke('open_config_folder');
export const quit = () => invoke('quit');

function subscribe(filter) {
  const h = host();
  if (!h || typeof h.listen !== 'function') return () => {};
  const off = h.listen((message) => {
    if (message && typeof message === 'object') filter(message);
  });
  let done = false;
  return () => {
    if (done) return;
    done = true;
    if (typeof off === 'function') off();
  };
}

// Subscribes to one host event by name; returns the function that ends it.
export function listen(name, fn) {
  return subscribe((m) => {
    if (m.type === 'event' && m.name === name) fn(m.payload);
  });
}

export const DROP_PHASES = ['enter', 'over', 'drop', 'leave'];

// File drag-and-drop over this window: fn({phase, paths, x, y}).
export function onFileDrop(fn) {
  return subscribe((m) => {
    if (m.type !== 'drop' || !DROP_PHASES.includes(m.phase)) return;
    fn({
      phase: m.phase,
      paths: Array.isArray(m.paths) ? m.paths.filter((p) => typeof p === 'string') : [],
      x: m.x,
      y: m.y,
    });
  });
}

// Native file-open dialog; resolves with null, one path or a list of paths.
export function openFileDialog({ title, filters, multiple = true, directory = false, acceptLabel }) {
  return request('dialog', { options: { multiple, directory, title, filters, ...(acceptLabel ? { acceptLabel } : {}) } });
}

// Native save dialog; resolves with the chosen path, or null when cancelled.
export function saveFileDialog({ title, suggestedName, filters, acceptLabel }) {
  return request('dialog', {
    save: true, options: { title, suggestedName, filters, ...(acceptLabel ? { acceptLabel } : {}) },
  });
}

export const startAtSignIn = {
  isEnabled: () => request('autostart', { action: 'query' }),
  enable: () => request('autostart', { action: 'enable' }),
  disable: () => request('autostart', { action: 'disable' }),
};
