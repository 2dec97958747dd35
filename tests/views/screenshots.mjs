// Renders every view state over a dark and a light desktop-like background
// into tests/views/output/ for a person to look at. Not part of `npm test`.
import { mkdir } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, openView, shortcut, folder, hub, session, config } from './harness.mjs';

const OUT = join(dirname(fileURLToPath(import.meta.url)), 'output');
const BACKGROUNDS = {
  dark: 'radial-gradient(circle at 20% 15%, #3a5573 0, transparent 45%), linear-gradient(135deg, #1b2633, #0c1118)',
  light: 'radial-gradient(circle at 80% 20%, #ffffff 0, transparent 50%), linear-gradient(135deg, #dde7f0, #a9bfd4)',
};
const NAMES = ['Mail', 'Browser', 'Terminal', 'Notes', 'Calendar', 'Music', 'Photos', 'Editor', 'Files', 'Chat', 'Maps', 'Very long application name'];
// Tiny coloured PNG tiles stand in for file icons.
function iconUrl(i) {
  const hue = (i * 47) % 360;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><rect rx="9" width="40" height="40" fill="hsl(${hue} 60% 55%)"/><circle cx="20" cy="20" r="9" fill="#fff" opacity=".85"/></svg>`;
  return `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
}

function ring(count, withFolder = true) {
  const items = [];
  for (let i = 0; i < count; i++) {
    if (withFolder && i === 1) items.push(folder('Projects', [shortcut('Inner')]));
    else items.push(shortcut(NAMES[i % NAMES.length], `C:\\Apps\\${i}.lnk`));
  }
  return items;
}

const iconAnswers = {};
for (let i = 0; i < 12; i++) iconAnswers[i] = iconUrl(i);

const states = [
  { name: 'orb-rest', label: 'orb-hub-1', answers: { get_config: { value: config([hub([], 'Work')]) } } },
  { name: 'orb-files-over', label: 'orb-hub-1', answers: { get_config: { value: config([hub([], 'Work')]) } },
    act: (v) => v.drop('enter', ['C:\\a.lnk']) },
  ...[1, 5, 12].map((count) => ({
    name: `pie-${count}`, label: 'pie',
    answers: { get_pie_session: { value: session(hub(ring(count), 'Work')) } },
    // Hover the last wedge (never the folder, which would open on dwell).
    act: async (v) => {
      const a = -Math.PI / 2 + ((2 * Math.PI) / count) * (count - 1);
      await v.page.mouse.move(200 + 120 * Math.cos(a), 185 + 120 * Math.sin(a));
    },
  })),
  { name: 'pie-edit-empty', label: 'pie', answers: { get_pie_session: { value: session(hub([], 'New hub'), { edit: true }) } } },
  { name: 'pie-edit-menu', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(5), 'Work'), { edit: true }) } },
    act: (v) => v.page.mouse.click(250, 120, { button: 'right' }) },
  { name: 'pie-edit-menu-edge', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(5), 'Work'), { edit: true }) } },
    act: (v) => v.page.mouse.click(372, 330, { button: 'right' }) },
  { name: 'pie-edit-notice', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(12), 'Work'), { edit: true }) } },
    act: async (v) => {
      await v.answer('shortcut_meta', { value: shortcut('X') });
      await v.drop('drop', ['C:\\x.lnk']);
    } },
  { name: 'pie-edit-rename', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(3), 'Work'), { edit: true }) } },
    act: (v) => v.page.mouse.click(200, 185) },
  { name: 'pie-edit-drop', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(4), 'Work'), { edit: true }) } },
    act: (v) => v.drop('enter', ['C:\\a.lnk']) },
  { name: 'pie-edit-reorder', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(6), 'Work'), { edit: true }) } },
    act: async (v) => {
      // Press on wedge 0 and hold it over wedge 4: the mark sits before it.
      await v.page.mouse.move(200, 75);
      await v.page.mouse.down();
      const a = -Math.PI / 2 + ((2 * Math.PI) / 7) * 4;
      await v.page.mouse.move(200 + 110 * Math.cos(a), 185 + 110 * Math.sin(a), { steps: 4 });
    } },
  { name: 'pie-edit-undo', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(5), 'Work'), { edit: true }) },
    set_hub_items: { value: config([]) } },
    act: async (v) => {
      await v.page.mouse.click(250, 120, { button: 'right' });
      await v.page.locator('.ctx li', { hasText: 'Delete' }).click();
    } },
  // Keys lead: the hot wedge carries the focus ring.
  { name: 'pie-keys-focus', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(5), 'Work')) } },
    act: (v) => v.page.keyboard.press('ArrowLeft') },
  { name: 'pie-keys-menu', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(5), 'Work'), { edit: true }) } },
    act: async (v) => {
      for (const key of ['ArrowRight', 'ArrowRight', 'ContextMenu', 'ArrowDown']) await v.page.keyboard.press(key);
    } },
  { name: 'pie-launch-failed', label: 'pie', answers: { get_pie_session: { value: session(hub(ring(5), 'Work')) },
    launch_path: { reject: 'Could not launch /home/sam/Apps/Old tool.AppImage: No such file or directory' } },
    act: (v) => v.page.mouse.click(200, 75) },
  ...[['linux', true], ['windows', true]].map(([platform, trayShown]) => ({
    name: `settings-two-hubs-${platform}`, label: 'settings', answers: {
      get_config: { value: config([hub([], 'Work'), hub([], 'games and a very long hub name that is cut', 'hub-2')]) },
      get_host_info: { value: { platform, trayShown, setAside: null } },
      'autostart:query': { value: true } } })),
  ...['portal', 'command'].map((shortcuts) => ({
    name: `settings-shortcuts-${shortcuts}`, label: 'settings', answers: {
      get_config: { value: config([{ ...hub([], 'Work'), shortcut: 'Ctrl+Alt+W' }, hub([], 'Games', 'hub-2')]) },
      get_host_info: { value: { platform: 'linux', trayShown: true, shortcuts, setAside: null } },
      'autostart:query': { value: false } } })),
  { name: 'settings-undo', label: 'settings', answers: {
    get_config: { value: config([hub([], 'Work'), hub([], 'Games', 'hub-2'), hub([], 'Music', 'hub-3')]) },
    get_host_info: { value: { platform: 'linux', trayShown: true, setAside: null } },
    delete_hub: { value: config([hub([], 'Work'), hub([], 'Music', 'hub-3')]) } },
    act: (v) => v.page.locator('.hub-row').nth(1).locator('text=Delete').click() },
  { name: 'settings-set-aside', label: 'settings', answers: {
    get_config: { value: config([hub([], 'Hub 1')]) },
    get_host_info: { value: { platform: 'linux', trayShown: false, setAside: {
      reason: "Expected ',' or '}' after a member, at line 14, column 7",
      path: '/home/sam/.config/Nimbrel/config.unusable-20261213-224501.json' } } } } },
];

const server = await startServer();
const browser = await launchBrowser();
await mkdir(OUT, { recursive: true });
try {
  // `npm run screenshots -- pie-keys` renders only the states whose name starts so.
  const only = process.argv[2] ?? '';
  for (const state of states.filter((x) => x.name.startsWith(only))) {
    for (const [bgName, background] of Object.entries(BACKGROUNDS)) {
      const answers = structuredClone(state.answers);
      const v = await openView(browser, server.url, { label: state.label, answers, background, clock: false });
      // The settings window follows the desktop's scheme; the others draw their own.
      await v.page.emulateMedia({ colorScheme: bgName });
      await v.page.evaluate((icons) => {
        window.__fake.override = (kind, body) => {
          if (kind !== 'invoke' || body.cmd !== 'get_icon') return undefined;
          const m = /\\(\d+)\.lnk$/.exec(body.args.path);
          return m ? Promise.resolve(icons[m[1]]) : Promise.reject('No icon');
        };
      }, iconAnswers);
      // Re-deliver the session so icon lookups go through the stand-in above.
      const s = answers.get_pie_session?.value;
      if (s) await v.event('pie-session', s);
      if (state.act) await state.act(v);
      await v.page.waitForTimeout(400);
      await v.page.screenshot({ path: join(OUT, `${state.name}-${bgName}.png`), animations: 'disabled' });
      if (v.errors.length) console.error(state.name, v.errors);
      await v.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`wrote ${states.length * 2} screenshots to ${OUT}`);
