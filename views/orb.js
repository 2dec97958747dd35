// The orb: a disc with the hub's initial. Hover opens the pie, right-click
// opens the editor, dragging moves the window, dropped files join the ring.
// A finger or a pen has no hover: a tap opens the pie. To a screen reader
// the orb is a button, and pressing it opens the pie for the keys.
import { h } from './dom.js';
import { tr, filled } from './texts.js';
import * as bridge from './bridge.js';
import { initialOf } from './ring-tree.js';
import { MAX_PER_RING } from './pie-geometry.js';

export const HOVER_DELAY_MS = 160;
export const DRAG_THRESHOLD_PX = 4;

export function mountOrb(container, hubId) {
  const el = h('div', { class: 'orb dead' });
  const initial = h('span', { class: 'orb-initial', 'aria-hidden': 'true' });
  const disc = h('div', { class: 'orb-disc' }, initial);
  container.replaceChildren(el);

  let hub = null;
  let accent = '';
  // The drop handler is registered once and reads the hub through this.
  const latest = { hub: null };
  let filesOver = false;
  let hoverTimer = null;
  let dragging = false;
  let settling = null; // where a drag ended, until the pointer is seen anywhere else
  let press = null;
  let touch = null; // a finger's touch, for engines without touch pointer events

  function render() {
    if (!hub) {
      el.className = 'orb dead';
      el.removeAttribute('style');
      for (const name of ['role', 'tabindex', 'aria-label']) el.removeAttribute(name);
      el.replaceChildren();
      return;
    }
    el.className = filesOver ? 'orb files-over' : 'orb';
    el.style.setProperty('--accent', accent);
    el.setAttribute('role', 'button');
    el.setAttribute('tabindex', '0');
    el.setAttribute('aria-label', filled(tr('%s, hub'), String(hub.name ?? '').trim() || tr('Unnamed')));
    initial.textContent = initialOf(hub.name);
    if (disc.parentNode !== el) el.replaceChildren(disc);
  }

  let seenConfig = false;
  function applyConfig(config) {
    if (!config || typeof config !== 'object') return;
    seenConfig = true;
    accent = String(config.accent ?? '');
    hub = (Array.isArray(config.hubs) ? config.hubs : []).find((x) => x && x.id === hubId) ?? null;
    latest.hub = hub;
    render();
  }

  function cancelHover() {
    clearTimeout(hoverTimer);
    hoverTimer = null;
  }

  const ignore = () => {};

  function startHover() {
    cancelHover();
    hoverTimer = setTimeout(() => {
      hoverTimer = null;
      // A pressed orb may be about to move: its pie would open where it was.
      if (hub && !press && !dragging) bridge.openPie(hub.id, false).catch(ignore);
    }, HOVER_DELAY_MS);
  }

  // Only a mouse hovers; a pen's hover is too easily a near-miss.
  const hovers = (e) => e.pointerType === 'mouse' || !e.pointerType;

  // Releasing the capture after a drag makes the browser report a leave and an enter
  // where the pointer still rests: the window has moved under it, which is no hover. A
  // leave or an arrival anywhere else (a pen lifted where the drag ended comes back
  // elsewhere) ends the quiet.
  const settledAt = (e) => settling && e.screenX === settling.x && e.screenY === settling.y;
  el.addEventListener('pointerenter', (e) => {
    if (!hub || dragging || !hovers(e) || settledAt(e)) return;
    settling = null;
    startHover();
  });
  el.addEventListener('pointerleave', (e) => {
    if (!settledAt(e)) settling = null;
    if (hub) cancelHover();
  });
  el.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    if (!hub) return;
    // A finger held still asks for the editor; its release is no tap then.
    if (press) press.held = true;
    if (touch) touch.held = true;
    cancelHover();
    bridge.openPie(hub.id, true).catch(ignore);
  });
  el.addEventListener('pointerdown', (e) => {
    if (!hub || e.button !== 0) return;
    dragging = false;
    // A press may start a drag; a pie opened meanwhile would stay behind at the old place.
    cancelHover();
    press = { x: e.screenX, y: e.screenY, by: hovers(e) ? null : e.pointerType };
    // Keep moves and the release coming while the window moves under the pointer.
    try {
      el.setPointerCapture(e.pointerId);
    } catch {
      // A pointer that is already gone cannot be captured.
    }
  });
  el.addEventListener('pointermove', (e) => {
    if (!hub || !press) return;
    if (!dragging && Math.hypot(e.screenX - press.x, e.screenY - press.y) > DRAG_THRESHOLD_PX) {
      dragging = true;
      cancelHover();
    }
    if (dragging) bridge.dragOrb(hub.id).catch(ignore);
  });
  const release = (e) => {
    const wasDragging = dragging;
    const tapped = e.type === 'pointerup' && !dragging && !press?.held && press?.by;
    // A mouse that pressed and let go in place still rests on the orb: its hover begins anew.
    const rested = e.type === 'pointerup' && press && !dragging && !press.held && !press.by;
    dragging = false;
    press = null;
    // The window has just moved under the pointer; that is no hover.
    settling = wasDragging ? { x: e.screenX, y: e.screenY } : null;
    if (wasDragging && hub) bridge.finishOrbDrag(hub.id).catch(ignore);
    if (rested && hub) startHover();
    // A tap of a finger or a pen is what a rest of the mouse is.
    if (tapped && hub) {
      if (touch) touch.tapped = true;
      cancelHover();
      bridge.openPie(hub.id, false, tapped === 'pen' ? 'pen' : 'touch').catch(ignore);
    }
  };
  el.addEventListener('pointerup', release);
  el.addEventListener('pointercancel', release);

  // An engine that gives a finger touch events but no touch pointer events
  // still gets its tap; where both come, the pointer's tap is the one.
  el.addEventListener('touchstart', (e) => {
    const t = e.touches.length === 1 ? e.touches[0] : null;
    touch = t && { x: t.screenX, y: t.screenY, moved: false, tapped: false };
  }, { passive: true });
  el.addEventListener('touchmove', (e) => {
    const t = e.touches[0];
    if (touch && t && Math.hypot(t.screenX - touch.x, t.screenY - touch.y) > DRAG_THRESHOLD_PX) touch.moved = true;
  }, { passive: true });
  el.addEventListener('touchend', () => {
    const ended = touch;
    touch = null;
    if (!hub || !ended || ended.moved || ended.tapped || ended.held) return;
    cancelHover();
    bridge.openPie(hub.id, false, 'touch').catch(ignore);
  });
  el.addEventListener('touchcancel', () => {
    touch = null;
  });

  // Pressed from the keyboard or by a screen reader: the pie opens with the
  // focus, so its keys work at once. A mouse's click stays without action.
  const pressByKeys = () => {
    if (!hub) return;
    cancelHover();
    bridge.openPie(hub.id, false, 'keyboard').catch(ignore);
  };
  el.addEventListener('keydown', (e) => {
    if ((e.key !== 'Enter' && e.key !== ' ') || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    pressByKeys();
  });
  el.addEventListener('click', (e) => {
    // A click that no pointer made: an assistive technology's press.
    if (e.detail === 0) pressByKeys();
  });

  async function dropFiles(paths) {
    const target = latest.hub;
    if (!target) return;
    const items = Array.isArray(target.items) ? target.items : [];
    const room = MAX_PER_RING - items.length;
    if (room <= 0) {
      bridge.openPie(target.id, true).catch(ignore);
      return;
    }
    // Cut to the free room before asking the host about any of them.
    const added = [];
    for (const path of paths.slice(0, room)) {
      try {
        added.push(await bridge.shortcutMeta(path));
      } catch {
        // Skipped without a message.
      }
    }
    if (added.length === 0) return;
    let config;
    try {
      config = await bridge.setHubItems(target.id, [...items, ...added]);
    } catch {
      return;
    }
    if (config && Array.isArray(config.hubs)) {
      hub = config.hubs.find((x) => x && x.id === hubId) ?? null;
      latest.hub = hub;
      render();
    }
    bridge.openPie(target.id, true).catch(ignore);
  }

  let torn = false;
  let offConfig = () => {};
  let offDrop = () => {};
  if (hubId) {
    offConfig = bridge.listen('config-updated', applyConfig);
    offDrop = bridge.onFileDrop((drop) => {
      if (drop.phase === 'enter' || drop.phase === 'over') filesOver = true;
      else filesOver = false;
      if (latest.hub) render();
      if (drop.phase === 'drop') dropFiles(drop.paths);
    });
    // An update that arrived first is newer than this answer.
    bridge.getConfig().then((config) => !torn && !seenConfig && applyConfig(config), ignore);
  }

  return function teardown() {
    torn = true;
    offConfig();
    offDrop();
    cancelHover();
    container.replaceChildren();
  };
}
