// A small DevTools-protocol client: starts headless Chromium with the
// protocol on a pipe (no port, no WebSocket library), serves a folder over
// HTTP on 127.0.0.1, and gives the page's console lines to the test.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.txt': 'text/plain', '.data': 'application/octet-stream',
};

// Serves `routes` (URL prefix -> folder) and `extra` (path -> text) on a free
// port of 127.0.0.1.
export async function serve(routes, extra = new Map()) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (extra.has(path)) {
      res.writeHead(200, { 'content-type': 'text/plain', 'cache-control': 'no-store' });
      res.end(extra.get(path));
      return;
    }
    for (const [prefix, dir] of Object.entries(routes)) {
      if (!path.startsWith(prefix)) continue;
      let rel = normalize(path.slice(prefix.length)).replace(/^(\.\.[/\\])+/, '');
      if (rel === '.') rel = '';
      if (rel === '' || rel.endsWith('/')) rel += 'index.html';
      const file = join(dir, rel);
      try {
        if (!statSync(file).isFile()) break;
        res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream',
                             'cache-control': 'no-store' });
        res.end(readFileSync(file));
        return;
      } catch {
        break;
      }
    }
    res.writeHead(404);
    res.end('not found');
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

export class Browser {
  // A phone: 915x412 CSS pixels at 2.625 device pixels each, touch only.
  // `autoplay: false` keeps the browser's own rule: no sound before a tap.
  static async launch({ width = 915, height = 412, scale = 2.625, autoplay = true, extraArgs = [] } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'tq-chromium-'));
    const args = [
      '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-extensions',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      ...(autoplay ? ['--autoplay-policy=no-user-gesture-required'] : []), '--mute-audio',
      `--user-data-dir=${profile}`, '--remote-debugging-pipe',
      `--window-size=${width},${height}`, ...extraArgs,
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const proc = spawn(process.env.TQ_CHROMIUM || 'chromium', [...args, 'about:blank'],
                       { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let stderr = '';
    proc.stderr.on('data', (d) => { stderr += d; });
    const b = new Browser(proc, profile);
    b.stderr = () => stderr;
    const { targetInfos } = await b.send('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await b.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    b.session = sessionId;
    await b.page('Runtime.enable');
    await b.page('Page.enable');
    await b.page('Log.enable');
    b.metrics = { width, height, deviceScaleFactor: scale, mobile: true };
    await b.orient(true);
    await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await b.page('Emulation.setEmitTouchEventsForMouse', { enabled: false });
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    this.console = [];  // { type, text }
    let buf = Buffer.alloc(0);
    proc.stdio[4].on('data', (chunk) => {
      buf = Buffer.concat([buf, chunk]);
      let end;
      while ((end = buf.indexOf(0)) >= 0) {
        const msg = JSON.parse(buf.subarray(0, end).toString());
        buf = buf.subarray(end + 1);
        this.dispatch(msg);
      }
    });
    this.exited = new Promise((ok) => proc.on('exit', ok));
  }

  dispatch(msg) {
    if (msg.id && this.pending.has(msg.id)) {
      const { ok, fail, method } = this.pending.get(msg.id);
      this.pending.delete(msg.id);
      if (msg.error) fail(new Error(`${method}: ${msg.error.message}`));
      else ok(msg.result);
      return;
    }
    if (msg.method === 'Runtime.consoleAPICalled') {
      const text = msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
      this.console.push({ type: msg.params.type, text });
    } else if (msg.method === 'Runtime.exceptionThrown') {
      const d = msg.params.exceptionDetails;
      this.console.push({ type: 'exception', text: (d.exception && d.exception.description) || d.text });
    } else if (msg.method === 'Log.entryAdded') {
      const e = msg.params.entry;
      if (e.level === 'error') this.console.push({ type: 'browser-error', text: `${e.text} ${e.url || ''}` });
    }
    for (const l of this.listeners) l(msg);
  }

  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    return new Promise((ok, fail) => this.pending.set(id, { ok, fail, method }));
  }

  page(method, params = {}) { return this.send(method, params, this.session); }

  async eval(expression) {
    const r = await this.page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  }

  // The phone turned: landscape, or upright (its sides swapped).
  orient(landscape) {
    const { width, height } = this.metrics;
    const [w, h] = [Math.max(width, height), Math.min(width, height)];
    return this.page('Emulation.setDeviceMetricsOverride', {
      ...this.metrics, width: landscape ? w : h, height: landscape ? h : w,
      screenOrientation: landscape ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 } });
  }

  // Script run in every page before its own (stubs, holds); its id.
  async addScript(source) {
    const { identifier } = await this.page('Page.addScriptToEvaluateOnNewDocument', { source });
    return identifier;
  }

  removeScript(identifier) {
    return this.page('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }

  async goto(url) {
    this.console.length = 0;
    await this.page('Page.navigate', { url });
  }

  // Polls `expression` until it is truthy; fails after `seconds`.
  async waitFor(expression, seconds, what) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const v = await this.eval(expression).catch(() => undefined);
      if (v) return v;
      if (Date.now() > until) throw new Error(`timed out after ${seconds} s waiting for ${what || expression}`);
      await new Promise((ok) => setTimeout(ok, 50));
    }
  }

  // Frames the game has run in this page.
  frames() { return this.eval('window.Module && Module.tqFrameTimes ? Module.tqFrameTimes.length : 0'); }

  // A loaded machine's SwiftShader may draw a frame a second or less.
  async waitFrames(n, seconds = 60 + 2 * n) {
    const target = (await this.frames()) + n;
    await this.waitFor(`(window.Module && Module.tqFrameTimes ? Module.tqFrameTimes.length : 0) >= ${target}`,
                       seconds, `${n} frames`);
  }

  // The console line that starts with one of `prefixes`, waiting for it.
  async waitLine(regex, seconds) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const line = this.console.find((l) => regex.test(l.text));
      if (line) return line.text;
      if (Date.now() > until) throw new Error(`timed out after ${seconds} s waiting for a console line ${regex}`);
      await new Promise((ok) => setTimeout(ok, 50));
    }
  }

  // One finger at fractions of the page's size.
  async touch(type, points) {
    const size = await this.eval('[innerWidth, innerHeight]');
    const touchPoints = points.map(([id, fx, fy]) => ({ id, x: fx * size[0], y: fy * size[1], radiusX: 4, radiusY: 4, force: 1 }));
    await this.page('Input.dispatchTouchEvent', { type, touchPoints });
  }

  async screenshot() {
    const { data } = await this.page('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((ok) => setTimeout(ok, 3000))]);
    } catch {}
    await Promise.race([this.exited, new Promise((ok) => setTimeout(ok, 3000))]);
    if (this.proc.exitCode === null) this.proc.kill('SIGKILL');
    rmSync(this.profile, { recursive: true, force: true });
  }
}
