// Exercises the transport from the page's side and reports each outcome to the host.
import { describe } from './describe.js';

// A frame of our own page, if one ever loads, has no transport of its own and must not
// reach the host through the window's message handler either.
function inFrame() {
  window.webkit.messageHandlers.nimbrel.postMessage(
    JSON.stringify({ id: 1, kind: 'invoke', body: { cmd: 'report', args: { what: 'frame-ran' } } }));
}

function inTop() {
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
    if (message.type === 'event' && message.name === 'deep') {
      // Deeper than the host reads, yet within what the page's own JSON.stringify writes.
      let deep = 0;
      for (let i = 0; i < 2000; i++) deep = [deep];
      host.request('invoke', { cmd: 'echo', args: { deep } })
        .then(() => report('deep-resolved'), (e) => report('deep-rejected', describe(e)));
    }
    if (message.type === 'event' && message.name === 'unkeyed') {
      window.webkit.messageHandlers.nimbrel.postMessage(
        JSON.stringify({ id: 1, kind: 'invoke', body: { cmd: 'report', args: { what: 'unkeyed-ran' } } }))
        .then((reply) => report('unkeyed-reply', JSON.parse(reply)));
    }
    if (message.type === 'event' && message.name === 'frame') {
      const frame = document.createElement('iframe');
      frame.src = 'index.html?in-frame';
      // After the frame's own scripts: what they sent has reached the host by then.
      frame.addEventListener('load', () => report('frame-loaded'));
      document.body.append(frame);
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
  report('ready', { frozen: Object.isFrozen(host), idleAnimations: host.idleAnimations });
}

if (window === window.top) inTop();
else inFrame();
