// Defines window.__nimbrel, the page's only way to the host (docs/transport.md). Every
// backend injects this same script at document start, before the page's own scripts,
// and fills its slots: the window's label; the backend's channel, a function
// `(deliver) => post` that takes this script's entry point for the host's messages
// and gives back the function that sends one request's text; and what the page should
// know of the backend (`idleAnimations`: false where endless animations must rest) and
// of the host (`language`: the language of the host's texts, '' for English).
((label, channel, facts) => {
  'use strict';
  if (window.__nimbrel) return;
  const listeners = new Set();
  // Calls waiting for their answer, by the id this script gave them; then, for answers
  // that come after the reply (the file dialog), by the id the host gave. An answer
  // that arrives before its call is waiting for it is kept until it is.
  const pending = new Map();
  const later = new Map();
  const early = new Map();
  let lastId = 0;
  const text = (e) => (typeof e === 'string' ? e : String(e && e.message ? e.message : e));

  function settle(call, answer) {
    if (answer.ok) call.resolve(answer.value);
    else call.reject(typeof answer.error === 'string' ? answer.error : text(answer.error));
  }

  function answered(answer) {
    if (typeof answer.later === 'number' && !('id' in answer)) {
      const call = later.get(answer.later);
      later.delete(answer.later);
      if (call) settle(call, answer);
      else early.set(answer.later, answer);
      return;
    }
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok && typeof answer.later === 'number') {
      const ready = early.get(answer.later);
      early.delete(answer.later);
      if (ready) settle(call, ready);
      else later.set(answer.later, call);
      return;
    }
    settle(call, answer);
  }

  function deliver(message) {
    if (message && message.type === 'answer') {
      answered(message);
      return;
    }
    for (const entry of Array.from(listeners)) {
      if (!listeners.has(entry)) continue;
      try { entry.fn(message); } catch (e) { setTimeout(() => { throw e; }); }
    }
  }

  const post = channel(deliver);

  function request(kind, body) {
    const id = ++lastId;
    return new Promise((resolve, reject) => {
      const call = { resolve, reject };
      pending.set(id, call);
      const fail = (e) => {
        if (pending.get(id) !== call) return;
        pending.delete(id);
        reject(text(e));
      };
      try {
        // The id comes first, so that even a request the host cannot read is answered.
        const sent = post(JSON.stringify({ id, kind, body: body === undefined ? null : body }));
        if (sent && typeof sent.then === 'function') sent.then(undefined, fail);
      } catch (e) {
        fail(e);
      }
    });
  }

  function listen(fn) {
    const entry = { fn };
    listeners.add(entry);
    return () => { listeners.delete(entry); };
  }

  Object.defineProperty(window, '__nimbrel', {
    value: Object.freeze({
      label, idleAnimations: !(facts && facts.idleAnimations === false),
      language: facts && typeof facts.language === 'string' ? facts.language : '', request, listen, deliver,
    }),
    enumerable: false, configurable: false, writable: false,
  });
})(/*@LABEL@*/null, /*@CHANNEL@*/null, /*@FACTS@*/null);
