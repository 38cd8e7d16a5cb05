// Figures of the web build in headless Chromium (SwiftShader, so read them as
// ratios): the game's own work per hunt frame in the browser against the
// native build's, page load to the first frame, the download compressed, and
// the page's peak memory during a hunt.
// usage: node bench/web/web_bench.mjs [--site build/web/site] [--native build/release/src/timberline]
//        [--repeats 7] [--level 15] [--timed 3000] [--settle 120] [--frames 600]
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
const LEVEL = arg('level', '15'), TIMED = Number(arg('timed', 3000)), SETTLE = Number(arg('settle', 120));
const REPEATS = Number(arg('repeats', 7));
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
  // A batch's wall time and, where printed, its thread's CPU time [ms a frame].
  const parse = (text, where) => {
    const m = timedLine.exec(text);
    if (!m || Number(m[1]) !== TIMED) throw new Error(`${where}: no "timed ${TIMED} frames" line in ${text}`);
    const cpu = /thread CPU ([\d.]+) ms/.exec(text);
    return { wall: Number(m[2]) / TIMED, cpu: cpu ? Number(cpu[1]) / TIMED : NaN };
  };
  const nativeFrame = () => {
    const out = execFileSync(native, ['--headless', '--scene', '5', '--level', LEVEL, '--seed', '1',
                                      '--dt', DT, '--data-dir', dir, '--script', join(dir, 'hunt.txt'),
                                      '--time-frames', String(TIMED)],
                             { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
                               stdio: ['ignore', 'pipe', 'ignore'] }).toString();
    return parse(out.split('\n').find((l) => timedLine.test(l)) || out, 'native');
  };
  // The page has no thread clock: its CPU time is the batch's animation
  // frame in the browser's own trace (thread time, tdur), less the share of
  // that frame outside the batch.
  const browserFrame = async () => {
    const events = [];
    let complete;
    const completed = new Promise((ok) => { complete = ok; });
    const listen = (m) => {
      if (m.method === 'Tracing.dataCollected') events.push(...m.params.value);
      if (m.method === 'Tracing.tracingComplete') complete();
    };
    b.listeners.push(listen);
    await b.page('Tracing.start', { traceConfig: { includedCategories: ['devtools.timeline'] },
                                    transferMode: 'ReportEvents' });
    await b.goto(`${origin}/?script=/hunt.txt&${query}&headless&time-frames=${TIMED}`);
    const r = parse(await b.waitLine(timedLine, 600), 'browser');
    await b.page('Tracing.end');
    await completed;
    b.listeners.splice(b.listeners.indexOf(listen), 1);
    const frame = events.filter((e) => e.name === 'FireAnimationFrame' && e.dur && e.tdur)
                        .sort((x, y) => y.dur - x.dur)[0];
    // (The page's clock is 0.1 ms coarse, so the batch may read a little
    // longer than the trace's frame.)
    const wallMs = r.wall * TIMED, frameMs = frame ? frame.dur / 1000 : 0;
    if (frameMs >= wallMs - 1) r.cpu = (frame.tdur / 1000) * Math.min(1, wallMs / frameMs) / TIMED;
    return r;
  };
  const runs = [];
  const f4 = (x) => x.toFixed(4);
  for (let i = 0; i < REPEATS; ++i) {
    const nat = nativeFrame();
    const web = await browserFrame();
    const run = { nat, web, wall: web.wall / nat.wall, cpu: web.cpu / nat.cpu };
    runs.push(run);
    console.log(`  run ${i + 1}: wall browser ${f4(web.wall)} ms, native ${f4(nat.wall)} ms, ratio ${run.wall.toFixed(2)}; ` +
                `thread CPU browser ${f4(web.cpu)} ms, native ${f4(nat.cpu)} ms, ratio ${run.cpu.toFixed(2)}`);
  }
  const sorted = (xs) => [...xs].sort((x, y) => x - y);
  const median = (xs) => { const s = sorted(xs); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
  // A run whose trace lacked the batch's frame has no CPU figure.
  const timed = runs.filter((r) => Number.isFinite(r.cpu));
  if (timed.length === 0) throw new Error('no browser run had its batch in the trace');
  const spread = (key) => {
    const xs = runs.map((r) => r[key]).filter(Number.isFinite);
    const of = xs.length < runs.length ? ` (${xs.length} runs)` : '';
    return `median ${median(xs).toFixed(2)}, from ${Math.min(...xs).toFixed(2)} to ${Math.max(...xs).toFixed(2)}${of}`;
  };
  // The run of median CPU ratio is the one reported whole.
  const mid = timed.find((r) => r.cpu === sorted(timed.map((x) => x.cpu))[(timed.length - 1) >> 1]);
  console.log(`hunt frame, game's own work (level ${LEVEL}, ${TIMED} frames in one batch, nothing drawn), thread CPU: ` +
              `browser ${share(mid.web.cpu, 4)}, native ${share(mid.nat.cpu, 4)}; browser / native = ${mid.cpu.toFixed(2)} (goal 2.0)`);
  console.log(`  over ${REPEATS} runs in turn: thread CPU ratio ${spread('cpu')}; wall-clock ratio ${spread('wall')}; ` +
              `quickest browser / quickest native (wall) = ${(Math.min(...runs.map((r) => r.web.wall)) / Math.min(...runs.map((r) => r.nat.wall))).toFixed(2)}`);
  if (!cpuOnly) {
    console.log(`hunt frame in the browser with its drawing calls (WebGL 2 on SwiftShader, 1830x824): ${share(drawn)}`);
    console.log(`peak page memory in the hunt (JS heap + WebAssembly memory): ${(peak / 1048576).toFixed(0)} MB (goal 300 MB)`);
  }
  rmSync(dir, { recursive: true, force: true });
} finally {
  await b.close();
  server.close();
}
