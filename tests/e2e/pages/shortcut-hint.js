// Injected by NIMBREL_TEST_SCRIPT into the settings window of a first start: reports
// what the hint under the hubs said, one word a hint, in the first hub's name (which
// the test reads from config.json), and gives that hub a shortcut once the hint says
// that the desktop binds them.
(() => {
  const host = window.__nimbrel;
  if (!host || host.label !== 'settings' || window.__hintStarted) return;
  window.__hintStarted = true;
  const invoke = (cmd, args) => host.request('invoke', { cmd, args: args || {} });
  const words = [['Asking the desktop', 'asking'], ['The desktop binds', 'binds'],
    ['This desktop gives', 'none'], ['Shortcuts work', 'grabbed']];
  const said = [];
  setInterval(async () => {
    const text = document.querySelector('.shortcut-hint')?.textContent ?? '';
    const word = words.find(([start]) => text.startsWith(start))?.[1] ?? 'other';
    if (word === said.at(-1)) return;
    said.push(word);
    const { id } = (await invoke('get_config')).hubs[0];
    await invoke('rename_hub', { id, name: `hint ${said.slice(-3).join(' ')}` });
    if (word === 'binds') await invoke('set_hub_shortcut', { id, shortcut: 'alt+ctrl+w' });
  }, 100);
})();
