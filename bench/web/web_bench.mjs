// Figures of the web build in headless Chromium (SwiftShader, so read them as
// ratios): the game's own work per hunt frame in the browser against the
// native build's, page load to the first frame, the download compressed, and
// the page's peak memory during a hunt.
// usage: node bench/web/web_bench.mjs --site build/web/site --native build/release/src/timberline
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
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
const share = (ms) => `${ms.toFixed(2)} ms (${(ms / BUDGET).toFixed(3)} of 16.7 ms)`;

// 1. The download: what a browser fetches, gzip-compressed as a server sends it.
let raw = 0, packed = 0;
for (const f of readdirSync(site)) {
  const bytes = readFileSync(join(site, f));
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`download: ${(packed / 1e6).toFixed(2)} MB gzip-compressed (${(raw / 1e6).toFixed(2)} MB as built; goal 8 MB)`);

// The game's own work is timed over three times as many frames as the drawn
// run, which SwiftShader makes slow.
const LONG = 3 * FRAMES;
const scriptOf = (frames) => `# scene: 5\nframes 5\nclick GotIT\nframes ${frames}\nquit\n`;
const extra = new Map([['/bench.txt', scriptOf(FRAMES)], ['/long.txt', scriptOf(LONG)]]);
const { server, origin } = await serve({ '/': site }, extra);
const b = await Browser.launch();
try {
  // 2. Page load to the start-up screen's first frame.
  await b.goto(`${origin}/`);
  const first = await b.waitFor('window.Module && Module.tqFirstFrameMs', 120, 'the first frame');
  console.log(`page load to the first frame of the start-up screen: ${(first / 1000).toFixed(2)} s (goal 3 s)`);

  // 3. A hunt: each frame's main-loop call, and the page's memory each second.
  await b.goto(`${origin}/?script=/bench.txt&scene=5&seed=1&dt=${DT}`);
  await b.waitFor('window.Module && Module.tqFirstFrameMs', 120, 'the hunt');
  let peak = 0;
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
  const mean = async (frames) => {
    const times = await b.eval(`Module.tqFrameTimes.slice(${SKIP + 8}, ${frames + 8})`);
    return times.reduce((a, t) => a + t, 0) / times.length;
  };
  const drawn = await mean(FRAMES);
  // The same frames without drawing (the page's ?headless), as the native run.
  await b.goto(`${origin}/?script=/long.txt&scene=5&seed=1&dt=${DT}&headless`);
  await b.waitLine(/^(PASS|FAIL)$/, 900);
  const web = await mean(LONG);

  // 4. The native build, same seed, frame time and script, headless (its
  //    frames are the game's own work; it draws nothing it does not capture).
  const dir = mkdtempSync(join(tmpdir(), 'tq-bench-'));
  const run = (frames) => {
    writeFileSync(join(dir, 's.txt'), scriptOf(frames));
    const t0 = process.hrtime.bigint();
    execFileSync(native, ['--headless', '--scene', '5', '--seed', '1', '--dt', DT, '--data-dir', dir,
                          '--script', join(dir, 's.txt')],
                 { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };
  // The frames' share of a whole run: the longer run less the shorter, each
  // the quickest of three (start-up and the navigation bake cancel out).
  const quickest = (frames) => Math.min(run(frames), run(frames), run(frames));
  const nat = (quickest(LONG) - quickest(SKIP)) / (LONG - SKIP);
  console.log(`hunt frame, game's own work (nothing drawn): browser ${share(web)}, native ${share(nat)}; browser / native = ${(web / nat).toFixed(2)} (goal 2.0)`);
  console.log(`hunt frame in the browser with its drawing calls (WebGL 2 on SwiftShader, 1830x824): ${share(drawn)}`);
  console.log(`peak page memory in the hunt (JS heap + WebAssembly memory): ${(peak / 1048576).toFixed(0)} MB (goal 300 MB)`);
} finally {
  await b.close();
  server.close();
}
