// Planted faults for tests/texts/check_catalogues.py: a text the template lacks and a
// button label outside tr().
import { h } from './dom.js';
import { tr, filled } from './texts.js';

export const parts = [
  h('button', null, tr('Save')),
  h('p', null, filled(tr('Saved %s'), 'now')),
  h('p', null, tr('A text nobody extracted')),
  h('button', null, 'Quit Nimbrel'),
];
