// What the settings window tells the user about this desktop and this start:
// how to come back to the window, which files a ring takes, a
// configuration file that could not be used, and taking hubs along.
import { h } from './dom.js';
import { tr, trN, filled, filledParts } from './texts.js';

// Until the host has said, guess from the engine; the tray is assumed.
export function defaultHostInfo(userAgent = globalThis.navigator?.userAgent ?? '') {
  return {
    platform: /Windows/.test(userAgent) ? 'windows' : 'linux', trayShown: true, shortcuts: 'grabbed',
    setAside: null,
  };
}

// How the hubs' global shortcuts reach the program on this desktop: the keys
// grabbed by the program, bound by the desktop once the user confirms (its
// portal), none (the user binds the command in the desktop's settings), or
// not known yet.
const SHORTCUT_ROUTES = ['grabbed', 'portal', 'command', 'asking'];

// Where the unusable file stands: kept under another name, still in the
// configuration's place (nothing is saved until it can be moved), or gone.
const STANDINGS = ['keptAside', 'inPlace', 'takenAway'];

// Accepts what the host answered, filling in what an older host leaves out.
export function readHostInfo(answer, fallback = defaultHostInfo()) {
  const info = answer && typeof answer === 'object' ? answer : {};
  const aside = info.setAside && typeof info.setAside === 'object' ? info.setAside : null;
  return {
    platform: info.platform === 'windows' || info.platform === 'linux' ? info.platform : fallback.platform,
    trayShown: typeof info.trayShown === 'boolean' ? info.trayShown : fallback.trayShown,
    // An older host says nothing: it grabs the keys.
    shortcuts: SHORTCUT_ROUTES.includes(info.shortcuts) ? info.shortcuts : 'grabbed',
    setAside: aside && {
      reason: String(aside.reason ?? ''),
      path: typeof aside.path === 'string' && aside.path ? aside.path : null,
      standing: STANDINGS.includes(aside.standing) ? aside.standing : 'keptAside',
    },
  };
}

export function returnHint({ platform, trayShown }) {
  if (!trayShown) return tr('Start Nimbrel again to bring this window back.');
  // The Linux tray has no double-click; a middle click does what it does.
  if (platform === 'linux') return tr('Middle-click the tray icon, or choose Open Nimbrel in its menu, to return here.');
  return tr('Double-click the tray icon to return here.');
}

const code = (text) => h('code', null, text);

// The hint under the fields: where to drop which files.
export function fileHint({ platform }) {
  if (platform === 'linux') {
    return filledParts(tr('Look for each hub orb on the desktop. Right-click an orb, or use Edit above, then drop any file onto wedges: %s entries, scripts, AppImages, documents. A ring holds at most 12 items. Nimbrel never moves files on your desktop.'),
      code('.desktop'));
  }
  return filledParts(tr('Look for each hub orb on the desktop. Right-click an orb, or use Edit above, then drop%s, %s, or %s files onto wedges. A ring holds at most 12 items. Nimbrel never moves files on your desktop.'),
    code(' .lnk'), code('.exe'), code('.url'));
}

// The notice shown when the configuration file of this start could not be
// used: what was wrong, where the old file went, and a way to get to it.
export function setAsideNotice({ reason, path, standing }, openFolder) {
  return h('section', { class: 'set-aside', role: 'alert' },
    h('div', { class: 'set-aside-head' },
      h('h2', null, tr('Configuration could not be read')),
      h('button', { type: 'button', class: 'quiet', onClick: openFolder }, tr('Open its folder'))),
    h('pre', { class: 'reason' }, reason || tr('The file could not be read.')),
    path
      ? h('p', null, ...filledParts(tr('Nimbrel started afresh and kept the old file as %s.'), h('code', { class: 'path' }, path)))
      : standing === 'takenAway'
        ? h('p', null, tr('Nimbrel started afresh; the old file has since been moved away.'))
        : h('p', null, tr('Nimbrel started afresh; the old file could not be moved aside. Until it can be, changes are not saved, so the old file is never overwritten: make its folder writable or move the file away yourself, then make the change again.')));
}

// Taking hubs along: a file in the configuration's own form.
export const TRANSFER = Object.freeze({
  exportButton: tr('Export hubs\u2026'),
  importButton: tr('Import hubs\u2026'),
  exportTitle: tr('Export hubs'),
  importTitle: tr('Import hubs'),
  // Translators: the button of the open dialog that takes the chosen hubs file.
  importAccept: tr('Import'),
  filterName: tr('Nimbrel hubs'),
  extensions: ['json'],
  suggestedName: 'nimbrel-hubs.json',
  add: tr('Add hubs'),
  replace: tr('Replace\u2026'),
  replaceConfirm: tr('Replace'),
  cancel: tr('Cancel'),
  working: tr('Importing\u2026'),
});

export const couldNotExportText = (reason) => filled(tr('Could not export hubs: %s'), reason);
export const couldNotImportText = (reason) => filled(tr('Could not import hubs: %s'), reason);

// The last part of a path, on either system.
export const fileName = (path) => String(path ?? '').split(/[\\/]/).pop();

export const exportedText = (count, path) => filled(trN('Exported %d hub to %s.', 'Exported %d hubs to %s.', count), count, path);

// What the chosen file holds, and the choice it offers.
// Translators: the first %s is the file's name, %d how many hubs it holds, the last %s their names.
export const importChoiceText = (path, names) =>
  filled(trN('\u2018%s\u2019 holds %d hub: %s. Add them to your hubs, or replace your hubs and settings with the file\u2019s?',
    '\u2018%s\u2019 holds %d hubs: %s. Add them to your hubs, or replace your hubs and settings with the file\u2019s?',
    names.length), fileName(path), names.length, names.join(tr(', ')));

export const replaceConfirmText = (count) =>
  filled(trN('Replace your %d hub and settings with the file\u2019s? Your current configuration is kept as a copy beside it.',
    'Replace your %d hubs and settings with the file\u2019s? Your current configuration is kept as a copy beside it.',
    count), count);

export const addedText = (count, path) =>
  filled(trN('Added %d hub from \u2018%s\u2019.', 'Added %d hubs from \u2018%s\u2019.', count), count, fileName(path));

export const replacedText = (path, keptAside) => {
  const replaced = filled(tr('Replaced your setup with \u2018%s\u2019.'), fileName(path));
  return keptAside ? filled(tr('%s The former one is kept as %s.'), replaced, keptAside) : replaced;
};

// A command line the user can paste into a shell or a desktop's shortcut
// settings: the name in single quotes, its own quotes closed and reopened.
export function openHubCommand(name, platform = 'linux') {
  if (platform === 'windows') return `nimbrel.exe --open-hub "${name.replace(/"/g, '')}"`;
  return `nimbrel --open-hub '${name.replace(/'/g, "'\\''")}'`;
}

// What the settings window says under the hubs about their shortcuts here.
export function shortcutHint({ platform, shortcuts }, hubs = []) {
  const named = hubs.find((hub) => typeof hub?.name === 'string' && hub.name.trim());
  // A command reads left to right on a right-to-left page too.
  const example = h('code', { dir: 'ltr' }, openHubCommand(named ? named.name : filled(tr('Hub %d'), 1), platform));
  switch (shortcuts) {
    case 'portal':
      return filledParts(tr('The desktop binds these shortcuts: it asks you to confirm each new one, and may let you choose other keys. Any desktop can also run %s.'), example);
    case 'command':
      return filledParts(tr('This desktop gives programs no global shortcuts. Bind a command such as %s to keys in its own keyboard settings.'), example);
    case 'asking':
      return [tr('Asking the desktop how it binds shortcuts\u2026')];
    default:
      return filledParts(tr('Shortcuts work in every program. A command such as %s opens a hub too.'), example);
  }
}
