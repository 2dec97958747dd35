// The settings window: the hub list (following every change of the
// configuration) with Edit and Delete, New hub, the accent and the folder
// dwell time (saved together), start at sign-in, and what the tray offers:
// the config folder and Quit.
import { h } from './dom.js';
import { tr, filled } from './texts.js';
import * as bridge from './bridge.js';
import { fillLine, deletedText, UNDO_MS } from './notice.js';
import { hubRow, vanishedHub } from './settings-hubs.js';
import {
  defaultHostInfo, readHostInfo, returnHint, fileHint, setAsideNotice, shortcutHint,
  TRANSFER, couldNotExportText, couldNotImportText, exportedText, importChoiceText, replaceConfirmText, addedText, replacedText,
} from './settings-texts.js';

export const STATUS_CLEAR_MS = 1200;
// While the desktop has not said how it binds shortcuts, the host is asked again.
export const HOST_INFO_RETRY_MS = 1000;
const HOST_INFO_RETRIES = 10;
export const DWELL = Object.freeze({ min: 80, max: 600, step: 10 });

export function mountSettings(container) {
  const el = h('div', { class: 'settings' });
  container.replaceChildren(el);

  let form = null;
  // Values the user changed since the form was last replaced; a change made
  // elsewhere does not overwrite them.
  let edited = { accent: false, dwellMs: false };
  let autostart = false;
  let status = { text: '', action: null };
  let info = defaultHostInfo();
  let torn = false;
  let ui = null; // the parts, built once and updated in place
  // An import waiting for the user's choice: {path, names, confirming}.
  let choice = null;
  // While an import replaces the setup, hubs that leave are no deletions to undo.
  let replacing = false;

  function setStatus(text, action = null, ms = 0) {
    status = { text, action: text ? action : null };
    if (ms > 0) {
      const shown = status;
      setTimeout(() => {
        if (status === shown) setStatus('');
      }, ms);
    }
    if (ui) showStatus();
  }

  function showStatus() {
    fillLine(ui.status, status.text, status.action);
    ui.status.hidden = !status.text;
  }

  const captionText = () => filled(tr('Folder dwell (%s ms)'), form.dwellMs);

  // Takes the hub list of `config`; a hub that went away can be put back.
  function takeHubs(config) {
    const hubs = Array.isArray(config?.hubs) ? config.hubs : [];
    const gone = form && !replacing ? vanishedHub(form.hubs, hubs) : null;
    form = { ...form, ...config, hubs };
    if (gone) offerRestore(gone);
  }

  // Save, New hub and the start replace the whole form, unsaved edits too.
  function setForm(config) {
    const keep = form;
    takeHubs(config);
    form.accent = String(config?.accent ?? '');
    form.dwellMs = Number(config?.dwellMs ?? 0);
    edited = { accent: false, dwellMs: false };
    if (!keep) build();
    update();
  }

  // A change made elsewhere: the hubs follow, unsaved edits stay.
  function follow(config) {
    if (!form || !config || typeof config !== 'object') return;
    const mine = { accent: form.accent, dwellMs: form.dwellMs };
    takeHubs(config);
    form.accent = edited.accent ? mine.accent : String(config.accent ?? '');
    form.dwellMs = edited.dwellMs ? mine.dwellMs : Number(config.dwellMs ?? 0);
    update();
  }

  function offerRestore({ hub, index }) {
    const undo = {
      label: tr('Undo'),
      run: async () => {
        setStatus('');
        try {
          follow(await bridge.restoreHub(hub, index));
        } catch (err) {
          setStatus(filled(tr('Could not restore hub: %s'), bridge.errorText(err)));
        }
      },
    };
    setStatus(deletedText(hub.name), undo, UNDO_MS);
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
    setStatus(tr('Saved'));
    // Not cancelled by anything: whatever the status reads then is cleared,
    // except an offer to undo, which keeps its own time.
    setTimeout(() => {
      if (!status.action) setStatus('');
    }, STATUS_CLEAR_MS);
  }

  async function newHub() {
    setStatus(tr('Creating hub\u2026'));
    try {
      await bridge.createHub();
      const config = await bridge.getConfig();
      if (torn) return;
      setForm(config);
      setStatus(tr('Hub created \u2014 its editor is open'));
    } catch (err) {
      setStatus(filled(tr('Could not create hub: %s'), bridge.errorText(err)));
    }
  }

  async function editHub(hub) {
    setStatus('');
    try {
      await bridge.openPie(hub.id, true);
    } catch (err) {
      setStatus(filled(tr('Could not open hub: %s'), bridge.errorText(err)));
    }
  }

  async function deleteHub(hub) {
    setStatus('');
    try {
      follow(await bridge.deleteHub(hub.id));
    } catch (err) {
      setStatus(filled(tr('Could not delete hub: %s'), bridge.errorText(err)));
    }
  }

  async function setShortcut(hub, shortcut) {
    setStatus('');
    try {
      follow(await bridge.setHubShortcut(hub.id, shortcut));
    } catch (err) {
      setStatus(filled(tr('Could not set the shortcut: %s'), bridge.errorText(err)));
    }
  }

  async function toggleAutostart(wanted) {
    try {
      await (wanted ? bridge.startAtSignIn.enable() : bridge.startAtSignIn.disable());
      autostart = !!(await bridge.startAtSignIn.isEnabled());
    } catch {
      // Nothing is shown; the box returns to the state last read.
    }
    if (ui) ui.box.checked = autostart;
  }

  const hubsFilter = () => [{ name: TRANSFER.filterName, extensions: TRANSFER.extensions }];

  async function exportHubs() {
    setStatus('');
    try {
      const path = await bridge.saveFileDialog({
        title: TRANSFER.exportTitle, suggestedName: TRANSFER.suggestedName, filters: hubsFilter(),
      });
      if (!path || torn) return;
      const done = await bridge.exportHubs(path);
      setStatus(exportedText(Number(done?.hubs ?? 0), String(done?.path ?? path)));
    } catch (err) {
      setStatus(couldNotExportText(bridge.errorText(err)));
    }
  }

  // The file is read first, so a bad one is refused before anything is asked.
  async function importHubs() {
    setStatus('');
    showChoice(null);
    try {
      const chosen = await bridge.openFileDialog({
        title: TRANSFER.importTitle, filters: hubsFilter(), multiple: false, acceptLabel: TRANSFER.importAccept,
      });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!path || torn) return;
      const read = await bridge.readHubsFile(path);
      const names = Array.isArray(read?.hubs) ? read.hubs.map((name) => String(name ?? '')) : [];
      showChoice({ path, names, confirming: false });
    } catch (err) {
      setStatus(couldNotImportText(bridge.errorText(err)));
    }
  }

  async function runImport(mode) {
    const { path } = choice;
    showChoice(null);
    setStatus(TRANSFER.working);
    replacing = mode === 'replace';
    try {
      const done = await bridge.importHubs(path, mode);
      if (torn) return;
      if (done?.config) follow(done.config);
      setStatus(mode === 'replace' ? replacedText(path, done?.keptAside) : addedText(Number(done?.hubs ?? 0), path));
    } catch (err) {
      setStatus(couldNotImportText(bridge.errorText(err)));
    } finally {
      replacing = false;
    }
  }

  // The choice an import offers: add, or replace after a second, plain question.
  function showChoice(next) {
    choice = next;
    if (!ui) return;
    ui.choice.hidden = !choice;
    if (!choice) {
      ui.choice.replaceChildren();
      return;
    }
    const button = (text, onClick, cls = 'quiet') => h('button', { type: 'button', class: cls, onClick }, text);
    const cancel = button(TRANSFER.cancel, () => showChoice(null));
    const first = choice.confirming
      ? [button(TRANSFER.replaceConfirm, () => runImport('replace'), 'quiet danger'), cancel]
      : [button(TRANSFER.add, () => runImport('add'), 'primary'),
        button(TRANSFER.replace, () => showChoice({ ...choice, confirming: true })), cancel];
    ui.choice.replaceChildren(
      h('p', null, choice.confirming ? replaceConfirmText(form?.hubs.length ?? 0) : importChoiceText(choice.path, choice.names)),
      h('div', { class: 'choice-actions' }, ...first));
    first[0].focus();
  }

  function openFolder() {
    bridge.openConfigFolder().catch((err) => setStatus(filled(tr('Could not open the config folder: %s'), bridge.errorText(err))));
  }

  function quit() {
    bridge.quit().catch((err) => setStatus(filled(tr('Could not quit: %s'), bridge.errorText(err))));
  }

  function build() {
    const caption = h('span', { class: 'caption' });
    const slider = h('input', {
      type: 'range', min: DWELL.min, max: DWELL.max, step: DWELL.step, 'aria-label': tr('Folder dwell'),
      onInput: () => {
        form.dwellMs = Number(slider.value);
        edited.dwellMs = true;
        caption.textContent = captionText();
        slider.setAttribute('aria-valuetext', filled(tr('%s ms'), form.dwellMs));
      },
    });
    const colour = h('input', {
      type: 'color', 'aria-label': tr('Accent'),
      onInput: () => {
        form.accent = colour.value;
        edited.accent = true;
        showAccent();
      },
    });
    const box = h('input', {
      type: 'checkbox', checked: autostart, 'aria-label': tr('Launch at sign-in'),
      onChange: () => toggleAutostart(box.checked),
    });
    ui = {
      mark: h('div', { class: 'mark' }),
      aside: h('div', { class: 'aside-slot' }),
      choice: h('div', { class: 'import-choice', role: 'group', 'aria-label': TRANSFER.importTitle, hidden: true }),
      hubHint: h('p'),
      hubList: h('div', { class: 'hub-list', role: 'list', 'aria-label': tr('Your hubs') }),
      shortcutHint: h('p', { class: 'shortcut-hint' }),
      caption, slider, colour, box,
      hint: h('p', { class: 'hint' }),
      status: h('p', { class: 'status', role: 'status' }),
    };
    el.replaceChildren(
      h('header', { class: 'header' },
        ui.mark,
        h('div', null,
          h('h1', null, 'Nimbrel'),
          h('p', null, tr('Desktop hubs. Hover to open. Click to launch.')))),
      ui.aside,
      ui.hubs = h('section', { class: 'hub-control' },
        h('div', { class: 'section-heading' },
          h('div', null, h('h2', null, tr('Your hubs')), ui.hubHint),
          h('button', { type: 'button', class: 'primary', onClick: newHub }, tr('New hub'))),
        ui.hubList,
        ui.shortcutHint,
        h('div', { class: 'transfer' },
          h('button', { type: 'button', class: 'quiet', onClick: exportHubs }, TRANSFER.exportButton),
          h('button', { type: 'button', class: 'quiet', onClick: importHubs }, TRANSFER.importButton)),
        ui.choice),
      h('section', { class: 'prefs' },
        h('label', { class: 'field row' }, h('span', { class: 'caption' }, tr('Accent')), colour),
        h('label', { class: 'field row' }, caption, slider),
        h('label', { class: 'field row' }, h('span', { class: 'caption' }, tr('Launch at sign-in')), box)),
      ui.hint,
      h('footer', { class: 'bottom' },
        ui.status,
        h('div', { class: 'actions' },
          h('button', { type: 'button', class: 'primary', onClick: save }, tr('Save')),
          h('span', { class: 'spacer' }),
          h('button', { type: 'button', class: 'quiet', onClick: openFolder }, tr('Open config folder')),
          h('button', { type: 'button', class: 'quiet', onClick: quit }, tr('Quit Nimbrel')))));
    showStatus();
  }

  function showAccent() {
    for (const node of [ui.mark, ...ui.hubList.querySelectorAll('.hub-dot')]) {
      node.style.setProperty('--accent', form.accent);
    }
  }

  function update() {
    if (!ui) return;
    const hubs = form.hubs;
    ui.hubHint.textContent = hubs.length ? returnHint(info) : tr('Create a hub to get started.');
    ui.hubList.replaceChildren(...hubs.map((hub) => hubRow(hub, {
      onEdit: editHub, onDelete: deleteHub, onShortcut: setShortcut,
      onRefused: (text) => setStatus(filled(tr('Could not set the shortcut: %s'), text)),
    })));
    ui.hubs.classList.toggle('empty', hubs.length === 0);
    ui.colour.value = form.accent;
    ui.slider.value = String(form.dwellMs);
    ui.slider.setAttribute('aria-valuetext', filled(tr('%s ms'), form.dwellMs));
    ui.caption.textContent = captionText();
    showAccent();
    ui.hint.replaceChildren(...fileHint(info));
    ui.shortcutHint.replaceChildren(...shortcutHint(info, hubs));
    ui.shortcutHint.hidden = hubs.length === 0;
    const aside = info.setAside ? setAsideNotice(info.setAside, openFolder) : null;
    ui.aside.replaceChildren(...(aside ? [aside] : []));
    ui.aside.hidden = !aside;
  }

  const offConfig = bridge.listen('config-updated', follow);
  bridge.getConfig().then((config) => !torn && setForm(config), () => {});
  function askHost(retries) {
    bridge.getHostInfo().then(
      (answer) => {
        if (torn) return;
        info = readHostInfo(answer, info);
        update();
        if (info.shortcuts === 'asking' && retries > 0) setTimeout(() => askHost(retries - 1), HOST_INFO_RETRY_MS);
      },
      () => {},
    );
  }
  askHost(HOST_INFO_RETRIES);
  // The desktop's portal may answer later, even that it binds nothing after all.
  const offHostInfo = bridge.listen('host-info-changed', () => askHost(0));
  bridge.startAtSignIn.isEnabled().then(
    (on) => {
      autostart = !!on;
      if (ui) ui.box.checked = autostart;
    },
    () => {},
  );

  return function teardown() {
    torn = true;
    offConfig();
    offHostInfo();
    container.replaceChildren();
  };
}
