// The page around the game: checks for WebGL 2, turns the address's
// ?script=, ?seed=, ?dt= and ?scene= into the game's command line, keeps the
// progress folder in IndexedDB, shows loading progress, unlocks sound on the
// first tap and keeps the phone in landscape where it can. ?step holds the
// game between frames for automation that sends real input (see tqStep).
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
  // A touch screen: the phone's coarse pointer, or a laptop's touch panel.
  const coarse = matchMedia('(pointer: coarse)').matches;
  const touchScreen = coarse || navigator.maxTouchPoints > 0;
  if (coarse) $('turn').classList.add('armed');
  // A phone goes full screen and locks landscape where the browser lets it
  // (an installed app may lock without full screen); elsewhere the "turn
  // your phone" card asks for it. Asked once, on the first tap.
  let lockAsked = false;
  function lockLandscape() {
    if (lockAsked || !coarse || automated) return;
    lockAsked = true;
    const lock = () => {
      const o = screen.orientation;
      if (o && o.lock) return o.lock('landscape').catch(() => {});
    };
    const root = document.documentElement;
    const full = root.requestFullscreen ? root.requestFullscreen({ navigationUI: 'hide' }) : Promise.reject();
    full.catch(() => {}).then(lock);
  }
  function firstTap() {
    for (const c of audioContexts) if (c.state !== 'running') c.resume();
    lockLandscape();
    // A tap while the game still loads comes before its sound exists: keep
    // listening until there is sound and it plays.
    if (audioContexts.length && audioContexts.every((c) => c.state === 'running')) {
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
  // Each copy is one IndexedDB transaction: a page closed mid-copy keeps the
  // copy before it whole. Whether the last copy landed is known from a
  // number: it goes into the folder with the copy (so it lands or not with
  // it) and into localStorage when the copy starts.
  const COPY_FILE = '/progress/.page-copy', COPY_KEY = 'tq.progressCopy';
  let copies = 0, copiedUpTo = 0, syncing = false, syncAgain = false, progressWaits = false;
  // The newest change in the folder (ms), the copy's own number aside.
  function newestChange(FS, dir) {
    let newest = 0;
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = `${dir}/${name}`;
      if (path === COPY_FILE) continue;
      const st = FS.stat(path);
      newest = Math.max(newest, st.mtime.getTime(), FS.isDir(st.mode) ? newestChange(FS, path) : 0);
    }
    return newest;
  }
  // `progress`: the game committed progress (not only a cache file or a
  // page hidden); only a copy carrying progress is numbered.
  function syncStorage(progress) {
    const M = window.Module;
    if (M.tqStorageRefused || !M.FS) return;
    if (progress === true) progressWaits = true;
    if (syncing) { syncAgain = true; return; }
    // Nothing new (a page hidden after its last copy): no copy, so none can
    // be cut short by the page closing.
    const newest = newestChange(M.FS, '/progress');
    if (newest <= copiedUpTo) return;
    copiedUpTo = newest;
    syncing = true;
    if (progressWaits) {
      progressWaits = false;
      copies++;
      try {
        M.FS.writeFile(COPY_FILE, String(copies));
        localStorage.setItem(COPY_KEY, String(copies));
      } catch (e) {}
    }
    M.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('progress could not be copied to IndexedDB: ' + err);
      else M.tqSynced = (M.tqSynced || 0) + 1;  // copies landed
      if (syncAgain) { syncAgain = false; syncStorage(false); }
    });
  }
  // After the folder is read back: the number the last copy carried.
  function checkLastCopy() {
    const M = window.Module;
    let landed = 0, started = 0;
    try { landed = parseInt(M.FS.readFile(COPY_FILE, { encoding: 'utf8' }), 10) || 0; } catch (e) {}
    try { started = parseInt(localStorage.getItem(COPY_KEY), 10) || 0; } catch (e) {}
    if (started > landed) {
      console.warn('progress: the page closed while saving; the last moments of play before it were not kept');
      notice('The last moments before the page closed were not saved.');
      try { localStorage.setItem(COPY_KEY, String(landed)); } catch (e) {}
    }
    copies = landed;
    copiedUpTo = newestChange(M.FS, '/progress');
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) syncStorage(false); });
  addEventListener('pagehide', () => syncStorage(false));

  // --- Frames on request (?step): the game waits between frames until the
  // automation asks for more, so input it sends lands on a known frame.
  let frameBudget = params.has('step') ? 0 : Infinity;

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
    tqSyncStorage: () => syncStorage(true),  // the game, after a frame that committed
    tqSyncing: () => syncing,
    tqFrameTimes: frameTimes,
    tqStep: (n) => { frameBudget += n; },
    // What the page knows of the device and its sound (the game and tests).
    tqTouchScreen: touchScreen,
    tqAudioContexts: audioContexts,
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
        } else {
          checkLastCopy();
        }
        M.removeRunDependency('progress');
      });
    }],
    preMainLoop: () => {
      if (frameBudget <= 0) return false;  // held: this animation frame runs no game frame
      frameBudget--;
      frameStart = performance.now();
    },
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
