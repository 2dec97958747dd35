// Drives nimbrel-sim as any script would: JSON lines in, JSON lines out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const simulator = process.env.NIMBREL_SIM ?? 'build/src/nimbrel-sim';

// Runs one session of the simulator over the given lines in a fresh configuration folder.
function session(lines, folder = mkdtempSync(join(tmpdir(), 'nimbrel-sim-'))) {
  const run = spawnSync(simulator, {
    input: lines.map((line) => JSON.stringify(line)).join('\n') + '\n',
    env: { ...process.env, XDG_CONFIG_HOME: folder },
    encoding: 'utf8',
  });
  const out = run.stdout.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
  return { out, status: run.status, folder, config: () => JSON.parse(readFileSync(join(folder, 'Nimbrel', 'config.json'), 'utf8')) };
}

const windowsOf = (answer) => Object.fromEntries(answer.ok.map((w) => [w.label, w]));

test('a first start shows Hub 1, its orb and the settings window, and Quit exits 0', () => {
  const { out, status, folder, config } = session([
    { call: 'get_config' },
    { sim: 'wait', ms: 2000 },
    { sim: 'windows' },
    { sim: 'tray', item: 'quit' },
    { call: 'get_config' },
  ]);
  try {
    assert.equal(status, 0);
    assert.equal(out.length, 4, 'nothing is answered after Quit');
    const hub = out[0].ok.hubs[0];
    assert.equal(hub.name, 'Hub 1');
    assert.deepEqual(config(), out[0].ok);
    const windows = windowsOf(out[2]);
    assert.deepEqual(Object.keys(windows).sort(), ['main', `orb-${hub.id}`, 'pie', 'settings']);
    assert.deepEqual([windows[`orb-${hub.id}`].x, windows[`orb-${hub.id}`].y], [1528, 224]);
    assert.equal(windows.settings.focused, true);
    assert.equal(windows.pie.visible, false);
  } finally {
    rmSync(folder, { recursive: true });
  }
});

test('the desktop set up before start is the one the orbs land on', () => {
  const { out, folder } = session([
    { sim: 'monitors', monitors: [{ left: 0, top: 0, width: 1920, height: 1080, scale: 1.5 }], primary: 0 },
    { sim: 'start' },
    { sim: 'windows' },
    { call: 'move_hub', args: { id: 'x', x: 0.5, y: 0.5, monitor: 0 } },
  ]);
  try {
    assert.deepEqual(out.slice(0, 2), [{ ok: null }, { ok: null }]);
    const orb = out[2].ok.find((w) => w.label.startsWith('orb-'));
    // 0.82 and 0.25 of the monitor, less half of an orb of 92 × 1.5 = 138 pixels.
    assert.deepEqual([orb.x, orb.y, orb.width, orb.scale], [1574 - 69, 270 - 69, 138, 1.5]);
    assert.deepEqual(out[3], { err: 'Unknown hub x' });
  } finally {
    rmSync(folder, { recursive: true });
  }
});

test('an orb whose monitor is unplugged while the program runs stands on the primary one until it is back', () => {
  const folder = mkdtempSync(join(tmpdir(), 'nimbrel-sim-'));
  mkdirSync(join(folder, 'Nimbrel'));
  const file = join(folder, 'Nimbrel', 'config.json');
  const hub = { id: 'desk', name: 'Desk', x: 0.5, y: 0.5, monitor: 1, items: [] };
  const text = JSON.stringify({ dwellMs: 250, accent: '#7EB8D4', hubs: [hub] }, null, 2) + '\n';
  writeFileSync(file, text);
  const laptop = { left: 0, top: 0, width: 1920, height: 1080, scale: 1 };
  const second = { left: 1920, top: 0, width: 1280, height: 1024, scale: 1 };
  const { out } = session([
    { sim: 'monitors', monitors: [laptop, second], primary: 0 },
    { sim: 'start' },
    { sim: 'monitors', monitors: [laptop], primary: 0 },
    { sim: 'windows' },
    { sim: 'monitors', monitors: [laptop, second], primary: 0 },
    { sim: 'windows' },
    { call: 'get_config' },
  ], folder);
  try {
    assert.equal(out.length, 7, 'no page hears of it');
    const orb = (answer) => answer.ok.find((w) => w.label === 'orb-desk');
    assert.deepEqual([orb(out[3]).x, orb(out[3]).y], [960 - 46, 540 - 46]);
    assert.deepEqual([orb(out[5]).x, orb(out[5]).y], [1920 + 640 - 46, 512 - 46]);
    assert.equal(out[6].ok.hubs[0].monitor, 1);
    assert.equal(readFileSync(file, 'utf8'), text);
  } finally {
    rmSync(folder, { recursive: true });
  }
});

test('events come before the answer that caused them, in order', () => {
  const { out, folder } = session([{ call: 'create_hub' }, { call: 'nope' }, { sim: 'second-start' }]);
  try {
    assert.deepEqual(out.map((line) => line.event ?? Object.keys(line)[0]), ['config-updated', 'pie-session', 'ok', 'err', 'ok']);
    assert.equal(out[1].payload.edit, true);
    assert.equal(out[2].ok.name, 'Hub 2');
    assert.deepEqual(out[3], { err: 'Command nope not found' });
  } finally {
    rmSync(folder, { recursive: true });
  }
});

test('a drag moves the orb under the cursor and stores fractions without an event', () => {
  const { out, folder, config } = session([
    { call: 'get_config' },
    { sim: 'cursor', x: 1000, y: 600 },
    { call: 'drag_orb', args: { id: 'ID' } },
  ]);
  try {
    const id = out[0].ok.hubs[0].id;
    const run = session([
      { sim: 'cursor', x: 1000, y: 600 },
      { call: 'drag_orb', args: { id } },
      { call: 'finish_orb_drag', args: { id } },
      { sim: 'windows' },
      { sim: 'fail', op: 'cursor_position' },
      { call: 'drag_orb', args: { id } },
    ], folder);
    assert.deepEqual(out[2], { err: 'window orb-ID not found' });
    assert.deepEqual(run.out.slice(0, 3), [{ ok: null }, { ok: null }, { ok: null }]);
    const orb = windowsOf(run.out[3])[`orb-${id}`];
    assert.deepEqual([orb.x, orb.y], [954, 554]);
    assert.equal(run.out[5].err, 'cursor_position failed');
    const stored = config().hubs[0];
    assert.equal(stored.x, 0.5208333333333334);
    assert.equal(stored.y, 0.5555555555555556);
    assert.match(readFileSync(join(folder, 'Nimbrel', 'config.json'), 'utf8'), /"x": 0\.5208333333333334,/);
  } finally {
    rmSync(folder, { recursive: true });
  }
});

test('a configuration file that could not be used is reported as set aside', () => {
  const folder = mkdtempSync(join(tmpdir(), 'nimbrel-sim-'));
  mkdirSync(join(folder, 'Nimbrel'));
  writeFileSync(join(folder, 'Nimbrel', 'config.json'), '{"hubs": [');
  const { out } = session([{ call: 'get_host_info' }], folder);
  try {
    const aside = out[0].ok.setAside;
    assert.ok(aside, 'the settings page would not hear of it');
    assert.match(aside.reason, /parse error/);
    const kept = readdirSync(join(folder, 'Nimbrel')).filter((name) => name.startsWith('config.unusable-'));
    assert.deepEqual([aside.path.split('/').pop()], kept);
  } finally {
    rmSync(folder, { recursive: true });
  }
});
