// The page's texts in the user's language: `tr('New hub')`, and `trN` for a counted
// text. The English texts are the keys of the catalogues in po/ (docs/translating.md);
// the host says which language it speaks, and a text missing there reads English.
import catalogues from './catalogues.js';

// Languages written right to left.
const RTL = new Set(['ar', 'fa', 'he', 'ur', 'ps', 'sd', 'ug', 'yi', 'dv', 'ckb']);

function catalogueFor(language) {
  const tag = String(language ?? '');
  if (Object.hasOwn(catalogues, tag)) return { tag, ...catalogues[tag] };
  const base = tag.split(/[_@.-]/)[0];
  if (base && Object.hasOwn(catalogues, base)) return { tag: base, ...catalogues[base] };
  return null;
}

let active = catalogueFor(globalThis.__nimbrel?.language);

// Used by tests that read the page's texts in a language of their choice.
export function useLanguage(language) {
  active = catalogueFor(language);
}

// The language the texts are in, '' for English.
export function textLanguage() {
  return active ? active.tag : '';
}

export function textDirection() {
  return RTL.has(textLanguage().split('_')[0]) ? 'rtl' : 'ltr';
}

export function tr(msgid) {
  const text = active?.texts[msgid];
  return typeof text === 'string' && text ? text : msgid;
}

export function trN(singular, plural, count) {
  const forms = active?.texts[singular];
  if (Array.isArray(forms)) {
    const form = forms[active.plural(count)];
    if (form) return form;
  }
  return count === 1 ? singular : plural;
}

// The pieces of `pattern` with each `%s` (or `%d`) replaced by the next of `values`
// and each `%N$s` by the Nth, `%%` read as a percent sign: for texts that hold
// elements (`h('code', …)`) as well as words.
export function filledParts(pattern, ...values) {
  const parts = [];
  let next = 0;
  let text = '';
  const slot = /%(?:(\d{1,2})\$)?([sd%])/g;
  let last = 0;
  for (const match of pattern.matchAll(slot)) {
    text += pattern.slice(last, match.index);
    last = match.index + match[0].length;
    if (match[2] === '%') {
      text += '%';
      continue;
    }
    const index = match[1] ? Number(match[1]) - 1 : next++;
    if (index >= values.length) {
      text += match[0];
      continue;
    }
    const value = values[index];
    if (value !== null && typeof value === 'object') {
      if (text) parts.push(text);
      parts.push(value);
      text = '';
    } else {
      text += String(value);
    }
  }
  text += pattern.slice(last);
  if (text) parts.push(text);
  return parts;
}

export function filled(pattern, ...values) {
  return filledParts(pattern, ...values).join('');
}
