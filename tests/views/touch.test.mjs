// Fingers and pens: a tap on an orb opens its pie at once, and a pie opened
// so closes on a tap outside the ring, on the centre or on another window,
// never because the pointer went away. The mouse keeps its hover.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openView, shortcut, hub, session, config, at } from './harness.mjs';

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const orbAnswers = { get_config: { value: config([hub([], 'Work')]) } };
const opens = async (v) => (await v.calls('open_pie')).map((c) => c.args);

async function withView(options, fn) {
  const v = await openView(browser, server.url, options);
  try {
    await fn(v);
    if (v.errors.length) throw v.errors[0];
  } finally {
    await v.close();
  }
}

// Raw input through the browser's own pipeline, as a digitizer would send it.
async function cdp(v) {
  return v.page.context().newCDPSession(v.page);
}
async function touchPath(v, points) {
  const c = await cdp(v);
  const [first, ...rest] = points;
  await c.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: first[0], y: first[1] }] });
  for (const [x, y] of rest) await c.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  await c.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await c.detach();
  await v.flush();
}
async function penTap(v, x, y) {
  const c = await cdp(v);
  const base = { x, y, pointerType: 'pen', button: 'left', clickCount: 1 };
  await c.send('Input.dispatchMouseEvent', { ...base, type: 'mouseMoved', button: 'none' });
  await c.send('Input.dispatchMouseEvent', { ...base, type: 'mousePressed' });
  await c.send('Input.dispatchMouseEvent', { ...base, type: 'mouseReleased' });
  await c.detach();
  await v.flush();
}

test('a tap of a finger or a pen opens the pie at once; a mouse click still does nothing', async () => {
  await withView({ label: 'orb-hub-1', answers: orbAnswers, touch: true }, async (v) => {
    await v.page.touchscreen.tap(46, 46);
    await v.flush();
    assert.deepEqual(await opens(v), [{ id: 'hub-1', edit: false, openedBy: 'touch' }]);
    // No hover timer was left behind to open it a second time.
    await v.tick(1000);
    assert.equal((await opens(v)).length, 1);
  });
  await withView({ label: 'orb-hub-1', answers: orbAnswers }, async (v) => {
    await penTap(v, 46, 46);
    await v.tick(1000);
    assert.deepEqual(await opens(v), [{ id: 'hub-1', edit: false, openedBy: 'pen' }]);
  });
  await withView({ label: 'orb-hub-1', answers: orbAnswers }, async (v) => {
    // Clicked at once, before any hover could open it.
    await v.page.mouse.click(46, 46);
    await v.flush();
    assert.deepEqual(await opens(v), []);
  });
});

test('touch events without touch pointer events still make a tap, once', async () => {
  const touches = (v, steps) => v.page.evaluate((list) => {
    const orb = document.querySelector('.orb');
    for (const [type, x, y] of list) {
      const t = new Touch({ identifier: 1, target: orb, clientX: x, clientY: y, screenX: x, screenY: y });
      const live = type === 'touchend' ? [] : [t];
      orb.dispatchEvent(new TouchEvent(type, { bubbles: true, cancelable: true, touches: live, changedTouches: [t] }));
    }
  }, steps);
  for (const [steps, expected] of [
    [[['touchstart', 46, 46], ['touchmove', 48, 48], ['touchend', 48, 48]], ['touch']],
    [[['touchstart', 46, 46], ['touchmove', 56, 46], ['touchend', 56, 46]], []], // moved: no tap
  ]) {
    await withView({ label: 'orb-hub-1', answers: orbAnswers, touch: true }, async (v) => {
      await touches(v, steps);
      await v.flush();
      assert.deepEqual((await opens(v)).map((a) => a.openedBy), expected, JSON.stringify(steps));
    });
  }
});

test('a finger that moves drags the orb, and one held for the editor is no tap', async () => {
  await withView({ label: 'orb-hub-1', answers: orbAnswers, touch: true }, async (v) => {
    await touchPath(v, [[46, 46], [48, 47], [52, 50], [60, 58]]);
    assert.deepEqual(await opens(v), []);
    assert.ok((await v.calls('drag_orb')).length >= 1);
    assert.equal((await v.calls('finish_orb_drag')).length, 1);
  });
  await withView({ label: 'orb-hub-1', answers: orbAnswers, touch: true }, async (v) => {
    // Under the threshold: still a tap.
    await touchPath(v, [[46, 46], [49, 48]]);
    assert.deepEqual((await opens(v)).map((a) => a.openedBy), ['touch']);
  });
  await withView({ label: 'orb-hub-1', answers: orbAnswers, touch: true }, async (v) => {
    const c = await cdp(v);
    await c.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 46, y: 46 }] });
    // What the engine sends for a long press.
    await v.page.evaluate(() => document.querySelector('.orb').dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 46, clientY: 46 })));
    await c.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await c.detach();
    await v.flush();
    assert.deepEqual((await opens(v)).map((a) => a.edit), [true]);
  });
});

const A = shortcut('Alpha', 'C:\\a.lnk');
const B = shortcut('Beta', 'C:\\b.lnk');
const pieAnswers = (openedBy) => ({ get_pie_session: { value: session(hub([A, B]), openedBy ? { openedBy } : {}) } });
const closes = async (v) => (await v.calls('close_pie')).length;

test('a tapped pie stays when the pointer leaves or strays and closes on a tap outside or on the centre', async () => {
  for (const openedBy of ['touch', 'pen', 'keyboard']) {
    await withView({ label: 'pie', answers: pieAnswers(openedBy), touch: true }, async (v) => {
      await v.move(...at(120, 0));
      await v.move(...at(199, 90)); // beyond the close distance
      await v.move(200, -30); // out of the window
      await v.tick(2000);
      assert.equal(await closes(v), 0, openedBy);
      await v.page.touchscreen.tap(...at(190, 200));
      await v.flush();
      assert.equal(await closes(v), 1, `${openedBy}: a tap outside the ring`);
    });
    await withView({ label: 'pie', answers: pieAnswers(openedBy), touch: true }, async (v) => {
      await v.page.touchscreen.tap(...at(10, 0));
      await v.flush();
      assert.equal(await closes(v), 1, `${openedBy}: a tap on the centre`);
    });
  }
  // The pointer's pie keeps its close rules.
  await withView({ label: 'pie', answers: pieAnswers(null) }, async (v) => {
    await v.move(...at(120, 0));
    await v.move(200, -30);
    await v.tick(220);
    assert.equal(await closes(v), 1);
  });
  // A tap on a wedge launches as a click does.
  await withView({ label: 'pie', answers: pieAnswers('touch'), touch: true }, async (v) => {
    await v.page.touchscreen.tap(...at(120, 180));
    await v.flush();
    assert.deepEqual((await v.calls('launch_path')).map((c) => c.args.path), ['C:\\b.lnk']);
  });
});

test('a pie that took the focus for a finger or the keys closes when the focus goes elsewhere', async () => {
  const blur = (v) => v.page.evaluate(() => {
    window.dispatchEvent(new Event('focus'));
    window.dispatchEvent(new Event('blur'));
  });
  for (const [openedBy, edit, expected] of [['touch', false, 1], ['keyboard', false, 1], [null, false, 0], ['keyboard', true, 0]]) {
    const answers = { get_pie_session: { value: session(hub([A]), { edit, ...(openedBy ? { openedBy } : {}) }) } };
    await withView({ label: 'pie', answers }, async (v) => {
      await blur(v);
      await v.flush();
      assert.equal(await closes(v), expected, `${openedBy} edit=${edit}`);
    });
  }
});
