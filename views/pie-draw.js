// The pie's drawing: the parts built once (glass, wedges, focus ring, centre,
// the ring's menu of labels), the layout of the ring shown, the hot wedge and
// the centre's title, and the render that rebuilds what a change of the ring
// shows. Pointer moves only toggle the hot wedge and the title.
import { h, s, toggleClass } from './dom.js';
import { tr } from './texts.js';
import { itemIcon } from './item-icon.js';
import {
  MAX_PER_RING, R, LABEL_RADIUS, wedgeLayout, densityClass, labelSide, pointAt, wedgePath, annulusPath,
} from './pie-geometry.js';
import { walkPath, isFolder } from './ring-tree.js';
import { NO_MATCHES, matchesLabel, inFolderLabel } from './pie-find.js';

export const EMPTY_HINT = tr('Right-click to add shortcuts');

// Parts built once and kept, so re-rendering never detaches a focused input.
export function buildParts() {
  const glass = s('circle', { class: 'glass-disc', r: R.glass, filter: 'url(#soft)' });
  const wedgeGroup = s('g', { class: 'wedges' });
  // Two strokes, light inside dark, so the ring stands out on any desktop.
  const ringOuter = s('path', { class: 'focus-ring-outer' });
  const ringInner = s('path', { class: 'focus-ring-inner' });
  const focusRing = s('g', { class: 'focus-ring', visibility: 'hidden' }, ringOuter, ringInner);
  const centerDisc = s('circle', { class: 'center-disc', r: R.centerDisc });
  // Drawing only: what it shows is told by the menu below.
  const svg = s('svg', { class: 'pie-svg', width: '100%', height: '100%', 'aria-hidden': 'true' },
    s('defs', null,
      s('filter', { id: 'soft', x: '-20%', y: '-20%', width: '140%', height: '140%' },
        s('feGaussianBlur', { in: 'SourceGraphic', stdDeviation: 8, result: 'blur' }),
        s('feMerge', null,
          s('feMergeNode', { in: 'blur' }),
          s('feMergeNode', { in: 'SourceGraphic' })))),
    glass, wedgeGroup);
  // While finding it shows the query, which reads in its own direction.
  const kicker = h('div', { class: 'center-kicker', dir: 'auto' });
  // For screen readers: the centre steps back out of a folder. Pointers
  // reach the centre through the surface's hit test instead.
  const back = h('span', { class: 'center-back visually-hidden', role: 'button', tabindex: '-1' }, tr('Back'));
  // The menu's name and its active item say what the title shows.
  const title = h('div', { class: 'center-title', dir: 'auto', 'aria-hidden': 'true' });
  const done = h('button', { class: 'center-done', type: 'button' }, tr('Done'));
  const centerLabel = h('div', { class: 'center-label' }, back, kicker, title);
  const emptySlot = h('div', { class: 'empty-slot' });
  const notice = h('div', { class: 'pie-notice', role: 'status' });
  const overlay = h('div', { class: 'drop-overlay', 'aria-hidden': 'true' }, tr('Drop to add'));
  // The ring as a menu; the hot wedge is its active item, so the menu keeps
  // the focus while a screen reader follows the keys.
  const labels = h('div', { class: 'wedge-labels', role: 'menu', tabindex: '-1' });
  return {
    glass, wedgeGroup, ringOuter, ringInner, focusRing, centerDisc, svg, kicker, back, title, done, centerLabel,
    emptySlot, notice, overlay, labels,
  };
}

export function createDrawing(view) {
  const { st, el, parts } = view;
  const { glass, wedgeGroup, ringOuter, ringInner, focusRing, centerDisc, svg, kicker, back, title, done,
    centerLabel, emptySlot, notice, overlay, labels } = parts;
  let bloomed = false;
  let layoutCache = { n: 0, wedges: [] };
  let wedgeEls = [];
  let labelEls = [];

  function layout() {
    const ring = view.ring();
    const addShown = view.edit() && ring.length < MAX_PER_RING;
    const n = Math.max(1, ring.length + (addShown ? 1 : 0));
    if (layoutCache.n !== n) layoutCache = { n, wedges: wedgeLayout(n) };
    return { ring, addShown, n, wedges: layoutCache.wedges };
  }

  function setHot(index, keyed = false) {
    if (st.hot !== index) {
      if (st.hot !== null) {
        toggleClass(wedgeEls[st.hot], 'hot', false);
        toggleClass(labelEls[st.hot], 'hot', false);
      }
      st.hot = index;
      if (index !== null) {
        toggleClass(wedgeEls[index], 'hot', true);
        toggleClass(labelEls[index], 'hot', true);
      }
      showTitle();
    }
    st.keyed = keyed && index !== null;
    showFocus();
  }

  // The focus ring on the hot wedge while keys lead, and the menu's active item.
  function showFocus() {
    const path = st.keyed ? wedgeEls[st.hot] : null;
    if (path) {
      const d = path.getAttribute('d');
      ringOuter.setAttribute('d', d);
      ringInner.setAttribute('d', d);
    }
    focusRing.setAttribute('visibility', path ? 'visible' : 'hidden');
    const item = st.hot === null ? null : labelEls[st.hot];
    if (item?.id) labels.setAttribute('aria-activedescendant', item.id);
    else labels.removeAttribute('aria-activedescendant');
  }

  // Gives the ring the keyboard focus unless a field or button holds it.
  function focusMenu() {
    if (!st.live) return;
    const active = document.activeElement;
    if (active && active !== document.body && active !== labels && el.contains(active)) return;
    labels.focus({ preventScroll: true });
  }

  // Wedges the keys can reach: those holding an entry, and the add wedge.
  function liveWedges() {
    const { ring, addShown, wedges } = layout();
    if (view.edit() && ring.length === 0) return [];
    return wedges.map((w) => w.index).filter((i) => ring[i] || (addShown && i === wedges.length - 1));
  }

  // The name the centre shows for the hot wedge: any name in a dense ring,
  // where wedges show no names, else a name cut short on its wedge.
  function hotName() {
    const nameEl = st.hot === null ? null : labelEls[st.hot]?.querySelector('.wedge-name');
    const name = nameEl?.textContent ?? '';
    if (!name) return null;
    if (el.classList.contains('dense') || nameEl.scrollWidth > nameEl.clientWidth) return name;
    return null;
  }

  function showTitle() {
    if (view.find.active()) {
      // The query above, what Enter would act on below.
      const name = view.find.matchAt(st.hot ?? -1)?.entry.name ?? (view.find.matches().length ? '' : NO_MATCHES);
      title.textContent = String(name ?? '');
      toggleClass(title, 'full', true);
      toggleClass(title, 'long', String(name ?? '').length > 36);
      toggleClass(centerLabel, 'naming', false);
      return;
    }
    const name = hotName();
    title.textContent = name ?? walkPath(st.hub, st.path).title ?? '';
    toggleClass(title, 'full', name !== null);
    // Very long names get a smaller face so they fit the disc.
    toggleClass(title, 'long', name !== null && name.length > 36);
    // The kicker makes room while a name is shown.
    toggleClass(centerLabel, 'naming', name !== null);
  }

  function goLive() {
    if (st.live) return;
    st.live = true;
    el.replaceChildren(svg, centerLabel, emptySlot, notice, overlay, labels, view.find.field);
    if (!bloomed) {
      // Bloom plays once per page: the element outlives sessions.
      bloomed = true;
      el.classList.add('bloom');
      const ended = (e) => {
        if (e.target !== el) return;
        el.classList.remove('bloom');
        el.removeEventListener('animationend', ended);
      };
      el.addEventListener('animationend', ended);
    }
  }

  function goIdle() {
    if (!st.live) return;
    st.live = false;
    el.className = 'pie-root idle';
    el.removeAttribute('style');
    el.replaceChildren();
    view.reshape();
  }

  // One wedge's block in the ring's menu: its icon and name, the add wedge's
  // mark, or an empty ring's hint.
  function wedgeBlock(w, entry, isAdd, radius, cx, cy, { edit, ring }) {
    const [lx, ly] = pointAt(cx, cy, radius, w.mid);
    const block = h('div', {
      class: ['wedge-ui', labelSide(w.mid), w.index === st.hot && 'hot'],
      style: { left: `${lx}px`, top: `${ly}px` },
    });
    // A match found inside a folder says which.
    const inFolder = view.find.matchAt(w.index)?.folder ?? null;
    if (entry || isAdd) {
      block.id = `pie-item-${w.index}`;
      block.setAttribute('role', 'menuitem');
      const name = entry ? String(entry.name ?? '') : tr('Add files');
      block.setAttribute('aria-label', inFolder !== null ? inFolderLabel(name, inFolder) : name);
      if (isFolder(entry)) block.setAttribute('aria-haspopup', 'menu');
      // A screen reader's click lands here, past the surface's hit test.
      block.addEventListener('click', (e) => {
        e.stopPropagation();
        view.editing.closeMenu();
        view.activate(w.index);
      });
    }
    // The item's name is its label; what it shows is for the eye.
    const hidden = { 'aria-hidden': 'true' };
    if (entry) {
      const icon = itemIcon(entry).el;
      icon.setAttribute('aria-hidden', 'true');
      block.append(icon);
      if (isFolder(entry)) block.append(h('span', { class: 'folder-pip', ...hidden }));
      // A name reads in its own direction, whatever the page's; so does its folder's.
      block.append(h('span', { class: 'wedge-name', dir: 'auto', ...hidden }, entry.name ?? ''));
      if (inFolder !== null) block.append(h('span', { class: 'wedge-hint', dir: 'auto', ...hidden }, inFolder));
    } else if (isAdd) {
      block.append(h('span', { class: 'plus-mark', ...hidden }, '+'),
        h('span', { class: 'wedge-name add-name', ...hidden }, tr('Add files')));
    } else if (!edit && ring.length === 0 && view.find.active()) {
      block.append(h('span', { class: 'empty-hint', ...hidden }, NO_MATCHES));
    } else if (!edit && ring.length === 0) {
      // An empty ring says how to fill it. The hint is pointer advice and
      // no item of the ring's menu, so screen readers are not given it.
      block.append(h('span', { class: 'empty-hint', ...hidden }, EMPTY_HINT));
    }
    return block;
  }

  function render() {
    if (!st.session || !st.hub) {
      goIdle();
      return;
    }
    goLive();
    const edit = view.edit();
    const { ring, addShown, wedges } = layout();
    const density = densityClass(ring.length);
    el.className = ['pie-root', edit && 'edit', density, el.classList.contains('bloom') && 'bloom',
      st.carried && 'carried']
      .filter(Boolean).join(' ');
    el.style.setProperty('--accent', String(st.session.accent ?? ''));
    const [cx, cy] = view.center();
    el.style.setProperty('--pie-cx', `${cx}px`);
    el.style.setProperty('--pie-cy', `${cy}px`);
    for (const c of [glass, centerDisc]) {
      c.setAttribute('cx', cx);
      c.setAttribute('cy', cy);
    }

    const emptyEdit = edit && ring.length === 0;
    wedgeEls = [];
    labelEls = [];
    if (emptyEdit) {
      wedgeGroup.replaceChildren(s('circle', { class: 'empty-ring', cx, cy, r: 111 }));
      labels.replaceChildren();
    } else {
      const radius = LABEL_RADIUS[density];
      for (const w of wedges) {
        const entry = ring[w.index];
        const isAdd = addShown && w.index === wedges.length - 1;
        const path = s('path', {
          class: ['wedge', w.index === st.hot && 'hot', isAdd && 'plus', isFolder(entry) && 'folder'],
          d: wedges.length === 1 ? annulusPath(cx, cy) : wedgePath(cx, cy, w),
          'data-index': w.index,
        });
        wedgeEls.push(path);
        labelEls.push(wedgeBlock(w, entry, isAdd, radius, cx, cy, { edit, ring }));
      }
      wedgeGroup.replaceChildren(...wedgeEls);
      labels.replaceChildren(...labelEls);
    }
    if (st.hot !== null && !wedgeEls[st.hot]) st.hot = null;
    showFocus();

    const finding = view.find.active();
    kicker.textContent = finding ? st.query : st.path.length ? tr('Back') : edit ? tr('Edit') : 'Nimbrel';
    toggleClass(kicker, 'find-query', finding);
    back.hidden = !st.path.length || finding;
    labels.setAttribute('aria-label', finding ? matchesLabel(st.query) : walkPath(st.hub, st.path).title ?? '');
    // The back button says it; the kicker would say it twice.
    kicker.setAttribute('aria-hidden', 'true');
    showTitle();
    if (edit) centerLabel.append(done);
    else done.remove();
    for (const part of [centerLabel, overlay]) {
      part.style.left = `${cx}px`;
      part.style.top = `${cy}px`;
    }
    emptySlot.replaceChildren(...(emptyEdit ? [view.editing.emptyActions(cx, cy)] : []));
    view.renderNotice();
    renderOverlay();
    view.editing.renderMenu();
    view.editing.renderRename();
    view.reshape();
  }

  function renderOverlay() {
    overlay.hidden = !(st.filesOver && view.edit());
    view.reshape();
  }

  return { layout, render, renderOverlay, setHot, focusMenu, liveWedges };
}
