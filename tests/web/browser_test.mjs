// The web build in headless Chromium on a phone-sized page (915x412 at
// 2.625, touch only). One case a run, so CTest runs them side by side:
//   load     the page starts with no console error and reaches the menu by
//            touch; no WebGL 2 gives the plain page; a missing ?script says why
//   hunt     tests/scripts/hunt_touch.txt's fingers, sent as the browser's own
//            touch events on the native run's frames, win the hunt; a reload
//            still has the coins
//   hide     the page hidden mid-hunt brings up the pause panel
//   compare  a hunt frame in the browser against the native --gles frame of
//            the same seed and frame time
//   sync     a reload while the progress is copied to IndexedDB keeps the
//            copy before it, opens clean and says once that moments were lost
//   phone    the first tap starts sound and asks for the landscape lock; the
//            upright card; the notch's insets; controls up on a touch screen
// usage: node browser_test.mjs --case NAME --site DIR --scripts DIR
//        [--native BIN] [--out DIR]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { Browser, serve } from './cdp.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const site = arg('site');
const scripts = arg('scripts');
const out = arg('out', mkdtempSync(join(tmpdir(), 'tq-web-')));
mkdirSync(out, { recursive: true });
const DT = '0.0166666667';

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures++;
}

// Console lines that are errors: the game's own error lines, page exceptions
// and the browser's (a missing file, a refused request).
const errors = (b) => b.console.filter((l) => ['error', 'exception', 'browser-error', 'assert'].includes(l.type));

async function withBrowser(fn, opts) {
  const b = await Browser.launch(opts);
  try {
    await fn(b);
  } catch (e) {
    check(false, String(e && e.stack || e));
  } finally {
    if (failures) for (const l of b.console) console.log(`  [${l.type}] ${l.text}`);
    await b.close();
  }
}

async function started(b) {
  await b.waitFor('window.Module && Module.tqFirstFrameMs', 90, 'the first frame');
}

// A script run in the page: its PASS or FAIL line.
async function verdict(b, seconds) {
  return b.waitLine(/^(PASS|FAIL)$/, seconds);
}

// A page held between frames (?step): `n` more frames, and they have run.
async function stepFrames(b, n) {
  if (n <= 0) return;
  // Counted before asking: the frames may run before the next question.
  const target = (await b.frames()) + n;
  await b.eval(`Module.tqStep(${n})`);
  await b.waitFor(`Module.tqFrameTimes.length >= ${target}`, 60 + n / 4, `${n} frames`);
}

// A script's touch lines as the browser's own touch events, on the frames the
// native run has them: the page (?step) runs only the frames asked for, each
// finger is sent while the game waits, and the next frames run once the page
// has had it. The seeded, fixed-step game then replays the same hunt.
async function playTouches(b, file, beforeLine = async () => {}) {
  await b.eval(`(() => { window.tqTouchEvents = 0;
    for (const t of ['touchstart', 'touchmove', 'touchend'])
      addEventListener(t, () => { window.tqTouchEvents++; }, { capture: true, passive: true });
    return true; })()`);
  let sent = 0;
  const active = new Map();
  const step = (n) => stepFrames(b, n);
  const finger = async (type, points) => {
    await b.touch(type, points);
    sent++;
    await b.waitFor(`window.tqTouchEvents >= ${sent}`, 10, `touch event ${sent} in the page`);
  };
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [cmd, ...rest] = line.split(/\s+/);
    await beforeLine(line);
    if (cmd === 'frames') await step(Number(rest[0]));
    else if (cmd === 'wait') await step(Math.round(Number(rest[0]) / Number(DT)));
    else if (cmd === 'touch') {
      if (process.env.TQ_WEB_TRACE) console.log(`frame ${await b.frames()}: ${line}`);
      const [id, kind, x, y] = [Number(rest[0]), rest[1], Number(rest[2]), Number(rest[3])];
      if (kind === 'up') {
        // Chromium's touchEnd lifts the fingers it is given, the others stay.
        await finger('touchEnd', [[id, ...active.get(id)]]);
        active.delete(id);
      } else {
        const had = active.has(id);
        active.set(id, [x, y]);
        await finger(kind === 'down' && !had ? 'touchStart' : 'touchMove',
                     [...active].map(([i, [fx, fy]]) => [i, fx, fy]));
      }
    }
    // The checks stay in the script; the page is asked for the outcome after.
  }
}

// --- PNG reading (8-bit RGB or RGBA, as the game and Chromium write them) ----
function readPng(buf) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error('unsupported PNG');
    } else if (type === 'IDAT') data.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels, px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0;
      const up = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
      const pred = [0, a, up, (a + up) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? up : c][f];
      px[y * stride + x] = (row[x] + pred) & 255;
    }
  }
  return { width, height, channels, px };
}

// Mean absolute difference of the colour channels, as a fraction of 255.
function meanDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let sum = 0;
  for (let i = 0; i < a.width * a.height; i++)
    for (let c = 0; c < 3; c++) sum += Math.abs(a.px[i * a.channels + c] - b.px[i * b.channels + c]);
  return sum / (a.width * a.height * 3 * 255);
}

async function pageFile(b, path) {
  const b64 = await b.eval(`(() => { const d = Module.FS.readFile(${JSON.stringify(path)});
    let s = ''; for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return btoa(s); })()`);
  return Buffer.from(b64, 'base64');
}

// --- the cases ------------------------------------------------------------------
const extra = new Map();
const { server, origin } = await serve({ '/scripts/': scripts, '/': site }, extra);
const which = arg('case');
try {
  if (which === 'load') {
    await withBrowser(async (b) => {
      await b.goto(`${origin}/`);
      await started(b);
      const ms = await b.eval('Module.tqFirstFrameMs');
      console.log(`first frame of the start-up screen ${Math.round(ms)} ms after the page began`);
      await b.waitFrames(120);
      // The app-open advert's CLOSE, then the privacy notice's ACCEPT, by touch.
      for (const [x, y] of [[0.5, 0.815], [0.575, 0.68]]) {
        await b.touch('touchStart', [[0, x, y]]);
        await b.waitFrames(3);
        await b.touch('touchEnd', []);
        await b.waitFrames(60);
      }
      await b.waitLine(/scene "Menu" \(build index 1\) loading/, 60);
      await b.waitFrames(90);
      writeFileSync(join(out, 'menu.png'), await b.screenshot());
      check(errors(b).length === 0, `no console error from start-up to the menu (${errors(b).map((l) => l.text).join(' | ')})`);
      await b.goto(`${origin}/?script=/scripts/no-such-script.txt`);
      const line = await b.waitLine(/could not be loaded/, 30);
      check(/no-such-script\.txt.*HTTP 404/.test(line), `a missing ?script says why: "${line}"`);
      check(await verdict(b, 10) === 'FAIL', 'a missing ?script ends with FAIL');
    });
    await withBrowser(async (b) => {
      await b.goto(`${origin}/`);
      await b.waitFor('document.getElementById("nowebgl").classList.contains("shown")', 30, 'the no-WebGL page');
      check(await b.eval('!document.querySelector("script[src=\'timberline.js\']")'), 'without WebGL 2 the game is not loaded');
    }, { extraArgs: ['--disable-3d-apis'] });
  } else if (which === 'hunt') {
    await withBrowser(async (b) => {
      // The script without its fingers checks the hunt in the page on the
      // frames the native run checks it; the fingers come from the browser.
      const script = join(scripts, 'hunt_touch.txt');
      extra.set('/hunt_checks.txt', readFileSync(script, 'utf8').replace(/^touch .*$/gm, ''));
      const t0 = Date.now();
      await b.goto(`${origin}/?script=/hunt_checks.txt&scene=5&seed=1&dt=${DT}&step`);
      await b.waitFor('window.Module && Module.tqStep', 30, 'the page');
      let shot = false;
      await playTouches(b, script, async (line) => {
        // The first volley's end (RELOAD's finger next): every deer is down
        // by now in this page, as in the native run at its size.
        if (!shot && line.startsWith('touch 3 down')) {
          shot = true;
          writeFileSync(join(out, 'hunt-volley.png'), await b.screenshot());
        }
      });
      await b.eval('Module.tqStep(2)');  // the frame that runs the script's last checks
      check(await verdict(b, 10) === 'PASS',
            'the fingers win the hunt: the objective dismissed, every deer down, the completion panel, 500 coins');
      console.log(`the touch hunt took ${((Date.now() - t0) / 1000).toFixed(1)} s in the browser`);
      // The same script run natively at the page's size and pixel density
      // (SDL's in a page: 96 a CSS inch) has the same hunt.
      const outcome = (lines) => lines.filter((l) => /^info: (kill: |hunt: won)/.test(l));
      const inPage = outcome(b.console.map((l) => l.text));
      const size = (await b.eval('Module.arguments.join(" ")')).match(/--window (\S+)/)[1];
      const dpi = String(96 * await b.eval('devicePixelRatio'));
      const native = outcome(spawnSync(arg('native'), ['--headless', '--window', size, '--dpi', dpi, '--scene', '5', '--seed', '1',
        '--dt', DT, '--data-dir', mkdtempSync(join(tmpdir(), 'tq-native-')), '--script', script],
        { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8' })
        .stderr.split('\n'));
      for (const l of inPage) console.log(`  ${l}`);
      check(inPage.length > 0 && inPage.join('\n') === native.join('\n'),
            `the browser's hunt is the native run's at ${size} and ${dpi} dpi, shot for shot${
              inPage.join('\n') === native.join('\n') ? '' : ` (native: ${native.join(' | ')})`}`);
      writeFileSync(join(out, 'hunt-won.png'), await b.screenshot());
      await b.waitFor('Module.tqSynced > 0 && !Module.tqSyncing()', 30, 'the progress copied to IndexedDB');
      extra.set('/coins.txt', '# scene: 1\nframes 2\nexpect-int Coins 500\n');
      await b.goto(`${origin}/?script=/coins.txt&scene=1`);
      check(await verdict(b, 90) === 'PASS', 'after a reload the 500 coins of the hunt won by touch are still there');
    // A 4.7-inch phone's page at one pixel a point: SwiftShader draws a
    // tenth of what a 2.625x page of 915x412 would.
    }, { width: 667, height: 375, scale: 1 });
  } else if (which === 'hide') {
    await withBrowser(async (b) => {
      extra.set('/hide.txt', ['# scene: 5', 'frames 5', 'click GotIT', 'frames 5',
        'expect-active PausePanel false', 'frames 120',
        'expect-log "app: in the background: sound paused, progress committed"',
        'expect-log "app: back in the foreground"',
        'expect-active PausePanel true', 'expect-time-scale 0', ''].join('\n'));
      await b.goto(`${origin}/?script=/hide.txt&scene=5&seed=1&dt=${DT}`);
      await started(b);
      await b.waitFrames(20);
      // Another tab, then back: the page's visibility as the browser reports it.
      const visibility = (hidden) => b.eval(`(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
        Object.defineProperty(document, 'visibilityState', { configurable: true,
                              get: () => '${hidden ? 'hidden' : 'visible'}' });
        document.dispatchEvent(new Event('visibilitychange'));
        return true; })()`);
      await visibility(true);
      await b.waitLine(/app: in the background/, 30);
      await visibility(false);
      check(await verdict(b, 120) === 'PASS',
            'the page hidden mid-hunt shows the pause panel, stops time, and keeps it up when shown again');
    });
  } else if (which === 'compare') {
    const frames = 90;
    const script = `# scene: 5\nframes 5\nclick GotIT\nframes ${frames}\nscreenshot /hunt.png\n`;
    await withBrowser(async (b) => {
      extra.set('/shot.txt', script);
      await b.goto(`${origin}/?script=/shot.txt&scene=5&seed=1&dt=${DT}`);
      check(await verdict(b, 120) === 'PASS', 'the browser took its hunt frame');
      const web = await pageFile(b, '/hunt.png');
      writeFileSync(join(out, 'hunt-browser.png'), web);
      const img = readPng(web);
      const nativePng = join(out, 'hunt-native.png');
      writeFileSync(join(out, 'shot.txt'), script.replace('/hunt.png', nativePng));
      execFileSync(arg('native'), ['--headless', '--gles', '--scene', '5', '--seed', '1', '--dt', DT,
        '--window', `${img.width}x${img.height}`, '--data-dir', mkdtempSync(join(tmpdir(), 'tq-native-')),
        '--script', join(out, 'shot.txt')],
        { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
      const diff = meanDifference(img, readPng(readFileSync(nativePng)));
      console.log(`mean difference browser vs native --gles: ${(100 * diff).toFixed(2)}% of full scale`);
      check(diff < 0.03, 'the browser frame matches the native --gles frame within 3%');
    });
  } else if (which === 'sync') {
    // The copy to IndexedDB held open (the page's hold below) and the page
    // reloaded: before the copy wrote anything, and after it wrote part.
    // The page's first copy is held after `putsFirst` of its writes (the
    // copy's number comes first, then the store's files).
    const hold = (putsFirst) => `(() => {
      const put = IDBObjectStore.prototype.put;
      let first = null, puts = 0;
      IDBObjectStore.prototype.put = function (...a) {
        first = first || this.transaction;
        if (this.transaction !== first || puts++ < ${putsFirst}) return put.apply(this, a);
        // The copy's transaction kept open by requests of its own: it never
        // commits, as if the page closed now.
        window.tqCopyHeld = true;
        const store = this;
        const spin = () => { store.count().onsuccess = spin; };
        spin();
        return {};
      };
    })();`;
    const store = (name, lines) => {
      extra.set(`/${name}.txt`, ['# scene: 1', 'frames 2', ...lines, ''].join('\n'));
      return `${origin}/?script=/${name}.txt&scene=1&headless`;
    };
    const lost = (b) => b.console.filter((l) => /page closed while saving/.test(l.text));
    const damage = (b) => b.console.filter((l) => /damaged|cannot open the progress store|corrupt/.test(l.text));
    await withBrowser(async (b) => {
      let coins = 100;
      for (const [when, putsFirst] of [['before the copy wrote anything', 0], ['with the copy partly written', 1]]) {
        const t0 = Date.now();
        await b.goto(store('landed', [`set-int Coins ${coins}`, 'frames 10', `expect-int Coins ${coins}`]));
        check(await verdict(b, 60) === 'PASS', `${when}: ${coins} coins committed`);
        await b.waitFor('Module.tqSynced > 0 && !Module.tqSyncing()', 30, 'the copy to IndexedDB');
        const id = await b.addScript(hold(putsFirst));
        await b.goto(store('held', [`set-int Coins ${coins + 1}`, 'frames 10', `expect-int Coins ${coins + 1}`]));
        check(await verdict(b, 60) === 'PASS', `${when}: ${coins + 1} coins committed, its copy held`);
        check(await b.eval('!!window.tqCopyHeld && Module.tqSyncing()'), `${when}: the copy is under way`);
        await b.removeScript(id);
        await b.goto(store('after', [`expect-int Coins ${coins}`]));
        check(await verdict(b, 60) === 'PASS', `${when}: after the reload the ${coins} coins copied before are there`);
        check(damage(b).length === 0, `${when}: the store opens clean (${damage(b).map((l) => l.text).join(' | ')})`);
        check(lost(b).length === 1, `${when}: one line says the last moments were not kept (${lost(b).length})`);
        const files = await b.eval('Module.FS.readdir("/progress").join(" ")');
        check(!/corrupt/.test(files), `${when}: no store set aside in the folder (${files})`);
        console.log(`${when}: ${((Date.now() - t0) / 1000).toFixed(1)} s`);
        coins += 100;
      }
      // A reload after a copy that landed says nothing of lost moments.
      await b.waitFor('!Module.tqSyncing()', 30, 'the copy to IndexedDB');
      await b.goto(store('again', [`expect-int Coins ${coins - 100}`]));
      check(await verdict(b, 60) === 'PASS' && lost(b).length === 0,
            `a reload after a landed copy keeps the ${coins - 100} coins and tells of no loss`);
    });
  } else if (which === 'phone') {
    // The browser's own sound rule (no sound before a tap) and a notch: the
    // insets a phone in landscape reports, in CSS pixels.
    const insets = { left: 47, top: 0, right: 47, bottom: 21 };
    const controls = ['Fire', 'Aim', 'Reload', 'Jump', 'Crouch', 'Sprint', 'NextWeapon',
                      'CameraToggle', 'Use', 'Binoculars', 'Lure', 'StickBase'];
    await withBrowser(async (b) => {
      await b.page('Emulation.setSafeAreaInsetsOverride', { insets });
      // Headless Chromium has no full screen or orientation lock to give: the
      // page's asks are written down instead.
      await b.addScript(`window.tqAsked = [];
        Element.prototype.requestFullscreen = function () { tqAsked.push('fullscreen'); return Promise.resolve(); };
        ScreenOrientation.prototype.lock = function (o) { tqAsked.push('lock ' + o); return Promise.resolve(); };`);
      await b.goto(`${origin}/?scene=5&seed=1&dt=${DT}&step`);
      await b.waitFor('window.Module && Module.tqStep', 30, 'the page');
      const args = await b.eval('Module.arguments.join(" ")');
      check(/--safe-area 94,0,94,42\b/.test(args),
            `the insets reach the game in device pixels, at most 2 a point (${args})`);
      await stepFrames(b, 10);
      const sound = 'Module.tqAudioContexts.map((c) => c.state).join(" ")';
      const before = await b.eval(sound);
      check(/^suspended( suspended)*$/.test(before), `before a tap the game's sound waits (${before})`);
      check((await b.eval('tqAsked.join()')) === '', 'nothing is asked of the screen before a tap');
      // The first tap: the objective's button.
      await b.touch('touchStart', [[0, 0.5, 0.669]]);
      await b.touch('touchEnd', [[0, 0.5, 0.669]]);
      await b.eval('Module.tqStep(3)');
      const after = await b.waitFor(`(() => { const s = ${sound}; return /^running( running)*$/.test(s) && s; })()`,
                                    10, 'the sound started').catch(() => b.eval(sound));
      check(/^running/.test(after), `the first tap starts the game's sound (${after})`);
      const asked = await b.eval('tqAsked.join()');
      check(asked === 'fullscreen,lock landscape', `the first tap asks for full screen, then the landscape lock (${asked})`);
      await stepFrames(b, 3);
      writeFileSync(join(out, 'insets-touch.png'), await b.screenshot());
      // Upright, the card asks to turn the phone; turned, it goes.
      const card = 'getComputedStyle(document.getElementById("turn")).display';
      check(await b.eval(card) === 'none', 'in landscape no card covers the game');
      await b.orient(false);
      check(await b.waitFor(`${card} === 'flex'`, 5, 'the card').catch(() => false), 'upright, the "turn your phone" card is shown');
      writeFileSync(join(out, 'portrait.png'), await b.screenshot());
      await b.orient(true);
      check(await b.waitFor(`${card} === 'none'`, 5, 'no card').catch(() => false), 'turned back, the card is gone');

      // The controls from the first frame on a touch screen, and none on a
      // mouse's; on the phone every one inside the notch's insets.
      const script = ['# scene: 5', 'frames 5', 'click GotIT', 'frames 3'];
      extra.set('/touch.txt', [...script, ...controls.flatMap((n) => [`expect-active ${n} true`,
                                                                       `expect-in-safe-area ${n}`]), ''].join('\n'));
      extra.set('/mouse.txt', [...script, ...controls.map((n) => `expect-active ${n} false`), ''].join('\n'));
      await b.goto(`${origin}/?script=/touch.txt&scene=5&seed=1&dt=${DT}`);
      check(await verdict(b, 90) === 'PASS',
            `on a touch screen the controls are up before any finger, all inside the insets`);
      // Nothing committed was cut short by that reload (a cache file may be).
      check(!b.console.some((l) => /page closed while saving/.test(l.text)), 'a plain reload tells of no lost moments');
      writeFileSync(join(out, 'touch-first-frame.png'), await b.screenshot());
      await b.page('Emulation.setTouchEmulationEnabled', { enabled: false });
      await b.page('Emulation.setDeviceMetricsOverride', { width: 915, height: 412, deviceScaleFactor: 2.625,
        mobile: false, screenOrientation: { type: 'landscapePrimary', angle: 90 } });
      await b.goto(`${origin}/?script=/mouse.txt&scene=5&seed=1&dt=${DT}`);
      check(await verdict(b, 90) === 'PASS', 'with a mouse and no touch screen they wait for a finger');
    }, { autoplay: false });
  } else {
    throw new Error(`no case "${which}"; cases are load, hunt, hide, compare, sync, phone`);
  }
} finally {
  server.close();
}
console.log(failures ? `${which}: ${failures} check(s) failed` : `${which}: all checks passed`);
process.exit(failures ? 1 : 0);
