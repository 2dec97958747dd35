// Exercises the transport from the page's side and reports each outcome to the host.
import { describe } from './describe.js';

const host = window.__nimbrel;
const report = (what, data) => host.request('invoke', { cmd: 'report', args: { what, label: host.label, data } });

host.listen((message) => {
  report('delivered', message);
  if (message.type === 'event' && message.name === 'navigate') window.location.href = message.payload;
  if (message.type === 'event' && message.name === 'open-dialog') {
    host.request('dialog', message.payload).then((chosen) => report('dialog', chosen), (e) => report('dialog-failed', e));
  }
  if (message.type === 'event' && message.name === 'try-rewrite') {
    try { window.__nimbrel = null; } catch { /* frozen */ }
    report('after-rewrite', { same: typeof window.__nimbrel.request === 'function' });
  }
});

const off = host.listen(() => report('removed-listener-ran'));
off();

host.request('invoke', { cmd: 'echo', args: { n: 1, text: 'Grüße "quoted"' } })
  .then((value) => report('echo', value), (e) => report('echo-failed', e));
host.request('invoke', { cmd: 'fail' })
  .then((value) => report('fail-resolved', value), (e) => report('fail-rejected', describe(e)));
host.request('invoke', { cmd: 'echo' })
  .then((value) => report('no-args', value), (e) => report('no-args-failed', e));
host.request('bogus', {})
  .then((value) => report('bogus-resolved', value), (e) => report('bogus-rejected', describe(e)));
report('ready', { frozen: Object.isFrozen(host) });
