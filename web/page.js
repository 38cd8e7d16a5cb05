// The page around the game: checks for WebGL 2, turns the address's
// ?script=, ?seed=, ?dt= and ?scene= into the game's command line, keeps the
// progress folder in IndexedDB, shows loading progress, unlocks sound on the
// first tap and keeps the phone in landscape where it can.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const show = (id, on) => $(id).classList.toggle('shown', on !== false);
  const params = new URLSearchParams(location.search);
  const automated = params.has('script');

  let noticeTimer = 0;
  function notice(text) {
    const n = $('notice');
    n.textContent = text;
    n.style.display = 'block';
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { n.style.display = 'none'; }, 6000);
  }

  // --- WebGL 2 or a plain page saying so ------------------------------------
  if (!document.createElement('canvas').getContext('webgl2')) {
    show('loading', false);
    show('nowebgl');
    console.warn('no WebGL 2 in this browser: the game cannot start');
    if (automated) console.log('FAIL');
    return;
  }

  // --- Device pixels: a 3x phone renders at 2x at most -----------------------
  const dprOwn = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
                 Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio');
  if (dprOwn && dprOwn.get) {
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true,
      get() { return Math.min(2, dprOwn.get.call(window)); },
    });
  }
  const dpr = window.devicePixelRatio || 1;

  // --- Sound: browsers start audio suspended until a tap ---------------------
  const audioContexts = [];
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Real = window[name];
    if (!Real) continue;
    const Counted = function (...a) {
      const c = new Real(...a);
      audioContexts.push(c);
      return c;
    };
    Counted.prototype = Real.prototype;
    window[name] = Counted;
  }
  const coarse = matchMedia('(pointer: coarse)').matches;
  if (coarse) $('turn').classList.add('armed');
  function firstTap() {
    for (const c of audioContexts) if (c.state !== 'running') c.resume();
    // A phone goes full screen and locks landscape where the browser lets it;
    // elsewhere the "turn your phone" card asks for it.
    if (coarse && !automated && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' })
        .then(() => screen.orientation && screen.orientation.lock &&
                    screen.orientation.lock('landscape'))
        .catch(() => {});
    }
    if (audioContexts.every((c) => c.state === 'running')) {
      for (const t of ['touchend', 'mouseup', 'keydown'])
        removeEventListener(t, firstTap, true);
    }
  }
  for (const t of ['touchend', 'mouseup', 'keydown']) addEventListener(t, firstTap, true);

  // --- The command line ------------------------------------------------------
  // The game plays in landscape: its window is the landscape size even while
  // the phone is upright (the card covers it then).
  const long = Math.max(innerWidth, innerHeight), short = Math.min(innerWidth, innerHeight);
  const args = ['--window', `${Math.round(long * dpr)}x${Math.round(short * dpr)}`];
  const safe = getComputedStyle($('safe'));
  const inset = (side) => Math.round((parseFloat(safe['padding' + side]) || 0) * dpr);
  const insets = ['Left', 'Top', 'Right', 'Bottom'].map(inset);
  if (insets.some((v) => v > 0)) args.push('--safe-area', insets.join(','));
  for (const key of ['seed', 'dt', 'scene', 'level', 'time-frames']) {
    if (params.has(key)) args.push('--' + key, params.get(key));
  }
  // Frames without drawing or sound, as the command line's --headless (benchmarks).
  if (params.has('headless')) args.push('--headless');
  // Backend settings as on the command line (?set=KEY=VALUE, repeated). A
  // page may fetch only what its own server allows, so "online" here means
  // the game's own server answers, unless the address names another probe.
  const settings = params.getAll('set');
  if (!settings.some((s) => s.startsWith('probe.url=')))
    settings.push('probe.url=' + new URL('manifest.webmanifest', location.href).href);
  for (const s of settings) args.push('--set', s);

  // --- Loading progress ------------------------------------------------------
  const fill = document.querySelector('#loading .fill');
  const status = document.querySelector('#loading .status');
  function setStatus(text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) fill.style.width = `${Math.min(100, (100 * m[1]) / m[2])}%`;
    if (text) status.textContent = text.replace(/\.\.\. \(.*\)$/, '…');
  }

  // --- Progress in IndexedDB -------------------------------------------------
  let syncing = false, syncAgain = false;
  function syncStorage() {
    const M = window.Module;
    if (M.tqStorageRefused || !M.FS) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    M.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('progress could not be copied to IndexedDB: ' + err);
      if (syncAgain) { syncAgain = false; syncStorage(); }
      else M.tqSynced = (M.tqSynced || 0) + 1;
    });
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) syncStorage(); });
  addEventListener('pagehide', syncStorage);

  // Frame times of the game's own work (each main-loop call), for the
  // benchmarks; the first one ends the loading card.
  const frameTimes = [];
  let frameStart = 0;

  window.Module = {
    canvas: $('canvas'),
    arguments: args,
    print: (t) => console.log(t),
    // The game's log: errors as console errors, the rest as plain lines.
    printErr: (t) => (/^(error|timberline): /.test(t) ? console.error(t) : console.log(t)),
    setStatus,
    tqSyncStorage: syncStorage,
    tqFrameTimes: frameTimes,
    preRun: [() => {
      const M = window.Module;
      M.FS.mkdir('/progress');
      try {
        M.FS.mount(M.IDBFS, {}, '/progress');
      } catch (e) {
        M.tqStorageRefused = true;
      }
      if (M.tqScript !== undefined) M.FS.writeFile('/script.txt', M.tqScript);
      if (M.tqStorageRefused) return;
      M.addRunDependency('progress');
      M.FS.syncfs(true, (err) => {
        if (err) {
          M.tqStorageRefused = true;
          notice('This browser does not keep data here: your progress lasts until the page closes.');
        }
        M.removeRunDependency('progress');
      });
    }],
    preMainLoop: () => { frameStart = performance.now(); },
    postMainLoop: () => {
      const now = performance.now();
      if (frameTimes.length === 0) {
        show('loading', false);
        // From the start of the page's navigation, as the browser counts it.
        window.Module.tqFirstFrameMs = now;
        console.log(`first frame ${Math.round(now)} ms after the page was asked for`);
      }
      if (frameTimes.length < 100000) frameTimes.push(now - frameStart);
    },
  };

  function start() {
    const s = document.createElement('script');
    s.src = 'timberline.js';
    s.onerror = () => console.error('timberline.js could not be loaded');
    document.body.appendChild(s);
  }

  // --- An automation script, fetched before the game starts ------------------
  if (automated) {
    const url = params.get('script');
    fetch(url, { cache: 'no-store' })
      .then((r) => {
        if (!r.ok) throw new Error(`HTTP ${r.status}`);
        return r.text();
      })
      .then((text) => {
        window.Module.tqScript = text;
        args.push('--script', '/script.txt');
        start();
      })
      .catch((e) => {
        status.textContent = `The script "${url}" could not be loaded (${e.message}).`;
        console.error(`script "${url}" could not be loaded: ${e.message}`);
        console.log('FAIL');
      });
  } else {
    start();
  }
})();
