// Figures of the web build in headless Chromium (SwiftShader, so read them as
// ratios): the game's own work per hunt frame in the browser against the
// native build's, page load to the first frame, the download compressed, and
// the page's peak memory during a hunt.
// usage: node bench/web/web_bench.mjs [--site build/web/site] [--native build/release/src/timberline]
//        [--repeats 5] [--level 15] [--timed 1200] [--settle 120] [--frames 600]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { Browser, serve } from '../../tests/web/cdp.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const site = arg('site', 'build/web/site');
const native = arg('native', 'build/release/src/timberline');
const FRAMES = Number(arg('frames', 600)), SKIP = 60, DT = '0.0166666667', BUDGET = 1000 / 60;
const share = (ms, digits = 2) => `${ms.toFixed(digits)} ms (${(ms / BUDGET).toFixed(digits + 1)} of 16.7 ms)`;

// 1. The download: what a browser fetches, gzip-compressed as a server sends it.
let raw = 0, packed = 0;
for (const f of readdirSync(site)) {
  const bytes = readFileSync(join(site, f));
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`download: ${(packed / 1e6).toFixed(2)} MB gzip-compressed (${(raw / 1e6).toFixed(2)} MB as built; goal 8 MB)`);

// The hunt: level 15 (the heaviest: ten animals on the largest ground) at a
// fixed frame time, the start-up card dismissed, some frames to settle in;
// then the game itself steps TIMED frames back to back and prints their time
// (--time-frames, a steady clock around the whole batch). The same seed,
// script and frames on both sides, so both time exactly the same steps; a
// batch of some hundred milliseconds makes the page's 0.1 ms clock
// (performance.now() without cross-origin isolation) harmless.
const LEVEL = arg('level', '15'), TIMED = Number(arg('timed', 1200)), SETTLE = Number(arg('settle', 120));
const REPEATS = Number(arg('repeats', 5));
const huntScript = `# scene: 5\nframes 5\nclick GotIT\nframes ${SETTLE}\n`;
const drawnScript = `# scene: 5\nframes 5\nclick GotIT\nframes ${FRAMES}\nquit\n`;
const extra = new Map([['/bench.txt', drawnScript], ['/hunt.txt', huntScript]]);
const timedLine = /^timed (\d+) frames: ([\d.]+) ms/;
const { server, origin } = await serve({ '/': site }, extra);
const b = await Browser.launch();
try {
  // 2. Page load to the start-up screen's first frame (--cpu-only: just 4.).
  const query = `scene=5&level=${LEVEL}&seed=1&dt=${DT}`;
  const cpuOnly = process.argv.includes('--cpu-only');
  let peak = 0, drawn = 0;
  if (!cpuOnly) {
    await b.goto(`${origin}/`);
    const first = await b.waitFor('window.Module && Module.tqFirstFrameMs', 120, 'the first frame');
    console.log(`page load to the first frame of the start-up screen: ${(first / 1000).toFixed(2)} s (goal 3 s)`);

    // 3. A drawn hunt: each frame's main-loop call, and the page's memory each second.
    await b.goto(`${origin}/?script=/bench.txt&${query}`);
    await b.waitFor('window.Module && Module.tqFirstFrameMs', 120, 'the hunt');
    const sample = async () => {
      const { metrics } = await b.page('Performance.getMetrics');
      const js = metrics.find((m) => m.name === 'JSHeapTotalSize').value;
      const wasm = await b.eval('Module.HEAP8 ? Module.HEAP8.length : 0');
      peak = Math.max(peak, js + wasm);
    };
    await b.page('Performance.enable');
    const until = Date.now() + 900 * 1000;
    while (!b.console.some((l) => /^(PASS|FAIL)$/.test(l.text)) && Date.now() < until) {
      await sample();
      await new Promise((ok) => setTimeout(ok, 1000));
  }
  await sample();
  // Each drawn frame is long enough for the page's clock.
  const times = await b.eval(`Module.tqFrameTimes.slice(${SKIP + 8}, ${FRAMES + 8})`);
  drawn = times.reduce((a, t) => a + t, 0) / times.length;
  }

  // 4. The game's own work, nothing drawn (the page's ?headless, the native
  //    --headless), browser and native in turn so that the machine's load
  //    falls on both alike.
  const dir = mkdtempSync(join(tmpdir(), 'tq-bench-'));
  writeFileSync(join(dir, 'hunt.txt'), huntScript);
  const parse = (text, where) => {
    const m = timedLine.exec(text);
    if (!m || Number(m[1]) !== TIMED) throw new Error(`${where}: no "timed ${TIMED} frames" line in ${text}`);
    return Number(m[2]) / TIMED;
  };
  const nativeFrame = () => {
    const out = execFileSync(native, ['--headless', '--scene', '5', '--level', LEVEL, '--seed', '1',
                                      '--dt', DT, '--data-dir', dir, '--script', join(dir, 'hunt.txt'),
                                      '--time-frames', String(TIMED)],
                             { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
                               stdio: ['ignore', 'pipe', 'ignore'] }).toString();
    return parse(out.split('\n').find((l) => timedLine.test(l)) || out, 'native');
  };
  const browserFrame = async () => {
    await b.goto(`${origin}/?script=/hunt.txt&${query}&headless&time-frames=${TIMED}`);
    return parse(await b.waitLine(timedLine, 600), 'browser');
  };
  const runs = [];
  for (let i = 0; i < REPEATS; ++i) {
    const nat = nativeFrame();
    const web = await browserFrame();
    runs.push({ nat, web, ratio: web / nat });
    console.log(`  run ${i + 1}: browser ${share(web, 4)}, native ${share(nat, 4)}, browser / native = ${(web / nat).toFixed(2)}`);
  }
  const sorted = (xs) => [...xs].sort((x, y) => x - y);
  const median = (xs) => { const s = sorted(xs); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
  const ratios = runs.map((r) => r.ratio);
  const bestWeb = Math.min(...runs.map((r) => r.web)), bestNat = Math.min(...runs.map((r) => r.nat));
  const mid = runs.find((r) => r.ratio === sorted(ratios)[(ratios.length - 1) >> 1]);
  console.log(`hunt frame, game's own work (level ${LEVEL}, ${TIMED} frames in one batch, nothing drawn): ` +
              `browser ${share(mid.web, 4)}, native ${share(mid.nat, 4)}; browser / native = ${mid.ratio.toFixed(2)} (goal 2.0)`);
  console.log(`  over ${REPEATS} runs in turn: ratio median ${median(ratios).toFixed(2)}, ` +
              `from ${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)}; ` +
              `quickest browser / quickest native = ${(bestWeb / bestNat).toFixed(2)}`);
  if (!cpuOnly) {
    console.log(`hunt frame in the browser with its drawing calls (WebGL 2 on SwiftShader, 1830x824): ${share(drawn)}`);
    console.log(`peak page memory in the hunt (JS heap + WebAssembly memory): ${(peak / 1048576).toFixed(0)} MB (goal 300 MB)`);
  }
  rmSync(dir, { recursive: true, force: true });
} finally {
  await b.close();
  server.close();
}
