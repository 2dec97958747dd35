// Injected into every window by bench/soak.sh (NIMBREL_TEST_SCRIPT). Each time the
// settings window is shown it makes a few edits through the real transport, as a user
// editing their hubs would: a new ring for one hub and a rename. The count so far is
// the last hub's name, which the bench reads from config.json.
(() => {
  const host = window.__nimbrel;
  if (!host || host.label !== 'settings' || window.__soakDriver) return;
  window.__soakDriver = true;
  const invoke = (cmd, args) => host.request('invoke', { cmd, args: args || {} });
  const hex = (n) => Array.from({ length: n }, () => Math.floor(Math.random() * 16).toString(16)).join('');
  const uuid = () => `${hex(8)}-${hex(4)}-4${hex(3)}-a${hex(3)}-${hex(12)}`;
  const paths = ['/usr/bin/true', '/etc/hosts', '/usr/share/applications/openbox.desktop', '/bin/sh'];
  const entry = (i) => ({ type: 'shortcut', id: uuid(), name: `Entry ${i}`, path: paths[i % paths.length], icon: null });
  const ring = (n) => Array.from({ length: n }, (_, i) =>
    i === 5 ? { type: 'folder', id: uuid(), name: 'Folder', icon: null, items: [entry(i), entry(i + 1)] } : entry(i));
  // 50 edits over 20 visits: two, then three, the last of each being the count.
  const limit = 50;
  let done = 0;
  let visits = 0;
  let busy = false;

  let again = false;

  async function edit() {
    if (done >= limit || document.visibilityState !== 'visible') return;
    // A visit that comes while the last one's edits are still on their way is not lost.
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    try {
      const config = await invoke('get_config');
      const last = config.hubs[config.hubs.length - 1];
      const others = config.hubs.slice(0, -1);
      const count = visits++ % 2 ? 3 : 2;
      for (let k = 0; k < count - 1 && done < limit - 1; k++, done++) {
        const hub = others[done % others.length];
        if (done % 2) await invoke('rename_hub', { id: hub.id, name: `Hub ${done}` });
        else await invoke('set_hub_items', { id: hub.id, items: ring(4 + (done % 8)) });
      }
      done++;
      await invoke('rename_hub', { id: last.id, name: `edits ${done}` });
    } finally {
      busy = false;
      if (again) {
        again = false;
        edit();
      }
    }
  }
  document.addEventListener('visibilitychange', edit);
  window.addEventListener('focus', edit);
  edit();
})();
