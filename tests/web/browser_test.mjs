// The web build in headless Chromium on a phone-sized page (915x412 at
// 2.625, touch only). One case a run, so CTest runs them side by side:
//   load     the page starts with no console error and reaches the menu by
//            touch; no WebGL 2 gives the plain page; a missing ?script says why
//   hunt     tests/scripts/hunt_touch.txt's fingers, sent as the browser's own
//            touch events, win the hunt; a reload still has the coins
//   hide     the page hidden mid-hunt brings up the pause panel
//   compare  a hunt frame in the browser against the native --gles frame of
//            the same seed and frame time
// usage: node browser_test.mjs --case NAME --site DIR --scripts DIR
//        [--native BIN] [--out DIR]
import { execFileSync } from 'node:child_process';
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

// hunt_touch.txt's touch lines as the browser's touch events, paced by the
// game's frames (its `wait` in frames of the fixed frame time).
async function playTouches(b, file) {
  const active = new Map();
  const send = async (type) => b.touch(type, [...active].map(([id, [x, y]]) => [id, x, y]));
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [cmd, ...rest] = line.split(/\s+/);
    if (cmd === 'frames') await b.waitFrames(Number(rest[0]));
    else if (cmd === 'wait') await b.waitFrames(Math.round(Number(rest[0]) / Number(DT)));
    else if (cmd === 'touch') {
      if (process.env.TQ_WEB_TRACE) console.log(`frame ${await b.frames()}: ${line}`);
      const [id, kind, x, y] = [Number(rest[0]), rest[1], Number(rest[2]), Number(rest[3])];
      if (kind === 'up') {
        // Chromium's touchEnd lifts the fingers it is given, the others stay.
        await b.touch('touchEnd', [[id, ...active.get(id)]]);
        active.delete(id);
      } else {
        const had = active.has(id);
        active.set(id, [x, y]);
        await send(kind === 'down' && !had ? 'touchStart' : 'touchMove');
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
      await b.goto(`${origin}/?scene=5&seed=1&dt=${DT}`);
      await started(b);
      await playTouches(b, join(scripts, 'hunt_touch.txt'));
      writeFileSync(join(out, 'hunt-shot.png'), await b.screenshot());
      await b.waitFrames(150);  // 1.5 s to the completion panel and the coins
      writeFileSync(join(out, 'hunt-won.png'), await b.screenshot());
      await b.waitFor('Module.tqSynced > 0', 30, 'the progress copied to IndexedDB');
      extra.set('/coins.txt', '# scene: 1\nframes 2\nexpect-int Coins 500\n');
      await b.goto(`${origin}/?script=/coins.txt&scene=1`);
      check(await verdict(b, 90) === 'PASS', 'after a reload the 500 coins of the hunt won by touch are still there');
    });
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
  } else {
    throw new Error(`no case "${which}"; cases are load, hunt, hide, compare`);
  }
} finally {
  server.close();
}
console.log(failures ? `${which}: ${failures} check(s) failed` : `${which}: all checks passed`);
process.exit(failures ? 1 : 0);
