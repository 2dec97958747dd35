// Page shell: every window loads this page and renders the role its label
// names. Without the host's transport the page stays an invisible placeholder.
import { h } from './dom.js';
import { hasHost, idleAnimations, windowLabel } from './bridge.js';
import { mountPie } from './pie.js';
import { mountOrb } from './orb.js';
import { mountSettings } from './settings.js';
import { textDirection, textLanguage } from './texts.js';
import product from './product.json' with { type: 'json' };

const LABEL = product.windows;

export function roleFor(label) {
  if (label === LABEL.pie) return { role: 'pie' };
  if (label === LABEL.settings) return { role: 'settings' };
  if (label.startsWith(LABEL.orbPrefix)) return { role: 'orb', hubId: label.slice(LABEL.orbPrefix.length) };
  return { role: 'placeholder' };
}

function start() {
  const root = document.getElementById('root');
  // The page reads in the language of its texts, right to left where that is written so.
  document.documentElement.lang = textLanguage().replace('_', '-') || 'en';
  document.documentElement.dir = textDirection();
  if (!idleAnimations()) document.documentElement.classList.add('no-idle-motion');
  // Only the pie shows a menu of its own; elsewhere the web view's menu is
  // never wanted. The label is read at each request.
  document.addEventListener('contextmenu', (e) => {
    if (windowLabel() !== LABEL.pie) e.preventDefault();
  });
  const { role, hubId } = hasHost() ? roleFor(windowLabel()) : { role: 'placeholder' };
  switch (role) {
    case 'pie':
      return mountPie(root);
    case 'settings':
      return mountSettings(root);
    case 'orb':
      return mountOrb(root, hubId);
    default:
      root.replaceChildren(h('div', { class: 'hidden-main' }));
      return () => root.replaceChildren();
  }
}

const teardown = start();
window.addEventListener('pagehide', () => teardown());
