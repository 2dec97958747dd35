// The settings window: the hub list with Edit, New hub, the accent and the
// folder dwell time (saved together), and start at sign-in.
import { h } from './dom.js';
import * as bridge from './bridge.js';
import { initialOf } from './ring-tree.js';

export const STATUS_CLEAR_MS = 1200;
export const DWELL = Object.freeze({ min: 80, max: 600, step: 10 });

export function mountSettings(container) {
  const el = h('div', { class: 'settings' });
  container.replaceChildren(el);

  let form = null;
  let autostart = false;
  let status = '';
  let torn = false;
  // Parts updated in place, so dragging the slider never loses its element.
  let refs = {};

  function setStatus(text) {
    status = text;
    if (refs.status) refs.status.textContent = status;
  }

  function showAccent() {
    for (const node of [refs.mark, ...(refs.dots ?? [])]) {
      node?.style.setProperty('--accent', form.accent);
    }
  }

  function setForm(config) {
    form = {
      ...config,
      hubs: Array.isArray(config?.hubs) ? config.hubs : [],
      accent: String(config?.accent ?? ''),
      dwellMs: Number(config?.dwellMs ?? 0),
    };
    render();
  }

  async function save() {
    if (!form) return;
    let saved;
    try {
      saved = await bridge.saveSettings(form.dwellMs, form.accent);
    } catch {
      return; // the form keeps its edits
    }
    if (torn) return;
    setForm(saved);
    setStatus('Saved');
    // Not cancelled by anything: whatever the status reads then is cleared.
    setTimeout(() => setStatus(''), STATUS_CLEAR_MS);
  }

  async function newHub() {
    setStatus('Creating hub\u2026');
    try {
      await bridge.createHub();
      const config = await bridge.getConfig();
      if (torn) return;
      setForm(config);
      setStatus('Hub created \u2014 its editor is open');
    } catch (err) {
      setStatus('Could not create hub: ' + bridge.errorText(err));
    }
  }

  async function editHub(id) {
    setStatus('');
    try {
      await bridge.openPie(id, true);
    } catch (err) {
      setStatus('Could not open hub: ' + bridge.errorText(err));
    }
  }

  async function toggleAutostart(wanted) {
    try {
      await (wanted ? bridge.startAtSignIn.enable() : bridge.startAtSignIn.disable());
      autostart = !!(await bridge.startAtSignIn.isEnabled());
    } catch {
      // Nothing is shown; the box returns to the state last read.
    }
    if (refs.autostart) refs.autostart.checked = autostart;
  }

  function render() {
    if (!form) {
      el.replaceChildren();
      refs = {};
      return;
    }
    const hubs = form.hubs;
    const mark = h('div', { class: 'mark' });
    const dots = [];
    const rows = hubs.map((hub) => {
      const dot = h('span', { class: 'hub-dot' }, initialOf(hub?.name));
      dots.push(dot);
      return h('div', { class: 'hub-row' },
        dot,
        h('span', { class: 'hub-name' }, String(hub?.name ?? '')),
        h('button', { type: 'button', onClick: () => editHub(hub.id) }, 'Edit'));
    });
    const caption = h('span', { class: 'caption' }, `Folder dwell (${form.dwellMs} ms)`);
    const slider = h('input', {
      type: 'range', min: DWELL.min, max: DWELL.max, step: DWELL.step, value: String(form.dwellMs),
      'aria-label': 'Folder dwell',
      onInput: () => {
        form.dwellMs = Number(slider.value);
        caption.textContent = `Folder dwell (${form.dwellMs} ms)`;
      },
    });
    const colour = h('input', {
      type: 'color', value: form.accent, 'aria-label': 'Accent',
      onInput: () => {
        form.accent = colour.value;
        showAccent();
      },
    });
    const box = h('input', {
      type: 'checkbox', checked: autostart, 'aria-label': 'Launch at sign-in',
      onChange: () => toggleAutostart(box.checked),
    });
    const statusEl = h('span', { class: 'status', role: 'status' }, status);
    refs = { mark, dots, status: statusEl, autostart: box };

    el.replaceChildren(
      h('header', { class: 'header' },
        mark,
        h('div', null,
          h('h1', null, 'Nimbrel'),
          h('p', null, 'Desktop hubs. Hover to open. Click to launch.'))),
      h('section', { class: 'hub-control' },
        h('div', { class: 'section-heading' },
          h('div', null,
            h('h2', null, 'Your hubs'),
            h('p', null, hubs.length ? 'Double-click the tray icon to return here.' : 'Create a hub to get started.')),
          h('button', { type: 'button', class: 'primary', onClick: newHub }, 'New hub')),
        h('div', { class: 'hub-list' }, rows)),
      h('label', { class: 'field' }, h('span', { class: 'caption' }, 'Accent'), colour),
      h('label', { class: 'field' }, caption, slider),
      h('label', { class: 'field row' }, h('span', { class: 'caption' }, 'Launch at sign-in'), box),
      h('p', { class: 'hint' },
        'Look for each hub orb on the desktop. Right-click an orb, or use Edit above, then drop',
        h('code', null, ' .lnk'), ', ', h('code', null, '.exe'), ', or ', h('code', null, '.url'),
        ' files onto wedges. A ring holds at most 12 items. Nimbrel never moves files on your desktop.'),
      h('div', { class: 'actions' },
        h('button', { type: 'button', class: 'primary', onClick: save }, 'Save'),
        statusEl));
    showAccent();
  }

  bridge.getConfig().then((config) => !torn && setForm(config), () => {});
  bridge.startAtSignIn.isEnabled().then(
    (on) => {
      autostart = !!on;
      if (refs.autostart) refs.autostart.checked = autostart;
    },
    () => {},
  );

  return function teardown() {
    torn = true;
    container.replaceChildren();
  };
}
