// Injected into every window by NIMBREL_TEST_SCRIPT: from the settings window, a few
// hundred mixed edits, saves and pie openings through the real transport, with a quiet
// spell in between that lets WebKit drop and remake its script context. Progress is
// reported in the hub's name, which the test reads from config.json.
(() => {
  const host = window.__nimbrel;
  if (!host || host.label !== 'settings' || window.__soakStarted) return;
  window.__soakStarted = true;
  const invoke = (cmd, args) => host.request('invoke', { cmd, args: args || {} });
  const hex = (n) => Array.from({ length: n }, () => Math.floor(Math.random() * 16).toString(16)).join('');
  const uuid = () => `${hex(8)}-${hex(4)}-4${hex(3)}-a${hex(3)}-${hex(12)}`;
  const shortcut = (i) => ({ type: 'shortcut', id: uuid(), name: `Entry ${i} ✓ «ß»`, path: `/usr/bin/true`, icon: null });
  const ring = (n) => Array.from({ length: n }, (_, i) =>
    i % 4 === 3 ? { type: 'folder', id: uuid(), name: `Folder ${i}`, icon: null, items: [shortcut(i), shortcut(i + 1)] }
      : shortcut(i));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  async function burst(hub, from, count) {
    for (let i = from; i < from + count; i++) {
      switch (i % 6) {
        case 0: await invoke('set_hub_items', { id: hub, items: ring(1 + (i % 12)) }); break;
        case 1: await invoke('rename_hub', { id: hub, name: `Soak ${i} ${'x'.repeat(i % 20)}` }); break;
        case 2: await invoke('save_settings', { dwellMs: 160 + (i % 200), accent: i % 2 ? '#7EB8D4' : '#D4A07E' }); break;
        case 3: await invoke('open_pie', { id: hub, edit: i % 12 === 3 }); break;
        case 4: await invoke('get_config'); await invoke('get_pie_session'); break;
        default: await invoke('close_pie'); await invoke('shortcut_meta', { path: '/usr/bin/true' }).catch(() => {}); break;
      }
    }
  }

  (async () => {
    try {
      const config = await invoke('get_config');
      const hub = config.hubs[0].id;
      await burst(hub, 0, 150);
      await invoke('close_pie');
      await sleep(11500);
      await burst(hub, 150, 150);
      await invoke('close_pie');
      await invoke('rename_hub', { id: hub, name: 'soak done 300' });
    } catch (e) {
      await invoke('rename_hub', { id: (await invoke('get_config')).hubs[0].id, name: `soak failed: ${String(e)}` });
    }
  })();
})();
