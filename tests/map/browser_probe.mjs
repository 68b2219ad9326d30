// Opens a map page in headless Chromium and reports what the page shows, one fact per line
// (fields separated by tabs), on standard output or into --out:
//   time_load MS / time_drawn MS      from navigation to the load event / to the track drawn
//   cpu TASK SCRIPT                   the page's main-thread time until drawn, and its scripts (ms)
//   error TEXT                        a script exception, a console error, a failed file load
//   marker I IMAGE X Y NAME           each marker icon: the image's file name, its centre and
//                                     its accessible name
//   path STROKE WIDTH OPACITY         each line drawn in the overlay pane (an SVG path, or a
//                                     line on the layer's track canvas)
//   trackpixels N                     pixels of the track canvas that are painted
//   description TEXT                  the map box's accessible name and description
//   whole INSIDE TOTAL SPANX SPANY    after the Home key: markers inside the map box, of all,
//                                     and how far apart they stand (pixels)
//   interaction STEPS LONGEST COUNT   zooms and pans by the controls and keys: the longest task
//                                     of the page meanwhile (ms) and the number of long tasks
//   polyline COUNT LAT0 LNG0 LATN LNGN  the page's track overlay (vertices after encoding)
//   window I HOW HTML                 the information window after a click on marker I
//   image I LOADED                    whether the picture in that window loaded (1/0)
//   closed BULLONON                   the page's flag after the window was closed
//   mapbox W H                        the size of the map box
// The Chrome DevTools protocol runs over a pipe (--remote-debugging-pipe); every network host is
// unreachable, so map tiles are absent. Usage:
//   node browser_probe.mjs --url URL [--out FILE] [--screenshot PNG] [--popup-screenshot PNG]
//        [--size W H] [--clicks] [--whole] [--interact] [--timeout MS] [--chromium PATH]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const args = process.argv.slice(2);
// The lines and markers of the page's map (not of the overview map inside it).
const PANE = "#map > .leaflet-map-pane";
const PATHS = `${PANE} > .leaflet-overlay-pane path`;
const TRACKS = `${PANE} > .leaflet-overlay-pane canvas.gmap-tracks`;
const ICONS = `${PANE} > .leaflet-marker-pane .leaflet-marker-icon`;
function opt(name, count = 1) {
  const at = args.indexOf(name);
  if (at < 0) return undefined;
  return count === 1 ? args[at + 1] : args.slice(at + 1, at + 1 + count);
}
const url = opt('--url');
if (!url) {
  console.error('browser_probe: --url is required');
  process.exit(2);
}
const size = opt('--size', 2) || ['800', '600'];
const timeoutMs = Number(opt('--timeout') || 60000);
const chromiumPath = opt('--chromium') || '/usr/bin/chromium';
const doClicks = args.includes('--clicks');
const doWhole = args.includes('--whole');
const doInteract = args.includes('--interact');

const profile = mkdtempSync(join(tmpdir(), 'geolark-chromium-'));
const chrome = spawn(chromiumPath, [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`, '--allow-file-access-from-files',
  '--host-resolver-rules=MAP * ~NOTFOUND', `--window-size=${size[0]},${size[1]}`,
  '--hide-scrollbars', '--remote-debugging-pipe', 'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let chromeLog = '';
chrome.stderr.on('data', (d) => { chromeLog += d; });

const toChrome = chrome.stdio[3];
const fromChrome = chrome.stdio[4];
let nextId = 1;
const pending = new Map();
const listeners = [];
let buffer = '';
fromChrome.setEncoding('utf8');
fromChrome.on('data', (chunk) => {
  buffer += chunk;
  let end;
  while ((end = buffer.indexOf('\0')) >= 0) {
    const msg = JSON.parse(buffer.slice(0, end));
    buffer = buffer.slice(end + 1);
    if (msg.id && pending.has(msg.id)) {
      const { resolve, reject, method } = pending.get(msg.id);
      pending.delete(msg.id);
      if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
      else resolve(msg.result);
    } else if (msg.method) {
      for (const l of listeners) l(msg);
    }
  }
});

function send(method, params = {}, sessionId) {
  const id = nextId++;
  const msg = { id, method, params };
  if (sessionId) msg.sessionId = sessionId;
  toChrome.write(JSON.stringify(msg) + '\0');
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject, method }));
}

const lines = [];
const out = (...fields) => lines.push(fields.map((f) => String(f).replace(/[\t\r\n]/g, ' ')).join('\t'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function finish(code) {
  const text = lines.join('\n') + '\n';
  const file = opt('--out');
  if (file) writeFileSync(file, text);
  else process.stdout.write(text);
  try { chrome.kill('SIGKILL'); } catch (e) { /* already gone */ }
  try { rmSync(profile, { recursive: true, force: true }); } catch (e) { /* best effort */ }
  process.exit(code);
}

const watchdog = setTimeout(() => {
  console.error(`browser_probe: no result within ${timeoutMs} ms\n${chromeLog.slice(-2000)}`);
  finish(3);
}, timeoutMs);
chrome.on('exit', (code) => {
  console.error(`browser_probe: chromium ended early (${code})\n${chromeLog.slice(-2000)}`);
  finish(4);
});

async function main() {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  const evaluate = async (expression) => {
    const r = await page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`evaluate: ${r.exceptionDetails.text} ${expression.slice(0, 80)}`);
    return r.result.value;
  };

  const requests = new Map();
  let loaded = null;
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    const p = m.params;
    switch (m.method) {
      case 'Runtime.exceptionThrown': {
        const d = p.exceptionDetails;
        out('error', `exception: ${(d.exception && d.exception.description) || d.text} at ${d.url}:${d.lineNumber}`);
        break;
      }
      case 'Runtime.consoleAPICalled':
        if (p.type === 'error' || p.type === 'assert') {
          out('error', `console: ${p.args.map((a) => a.value ?? a.description).join(' ')}`);
        }
        break;
      case 'Network.requestWillBeSent':
        requests.set(p.requestId, p.request.url);
        break;
      case 'Network.loadingFailed': {
        const u = requests.get(p.requestId) || '?';
        // Tiles come from the network, which is unreachable here; every file must load.
        if (!/^https?:/.test(u)) out('error', `load failed: ${u} ${p.errorText}`);
        break;
      }
      case 'Page.loadEventFired':
        loaded = Date.now();
        break;
      default:
        break;
    }
  });
  await page('Runtime.enable');
  await page('Network.enable');
  await page('Page.enable');
  await page('Performance.enable');
  await page('Emulation.setDeviceMetricsOverride',
             { width: Number(size[0]), height: Number(size[1]), deviceScaleFactor: 1, mobile: false });

  const profileFile = opt('--profile');
  if (profileFile) {
    await page('Profiler.enable');
    await page('Profiler.setSamplingInterval', { interval: 500 });
    await page('Profiler.start');
  }
  const t0 = Date.now();
  await page('Page.navigate', { url });
  while (loaded === null) {
    if (Date.now() - t0 > timeoutMs) throw new Error('the page did not load');
    await sleep(5);
  }
  out('time_load', loaded - t0);
  // The track arrives later (asynchronous request): wait for its line, or for the layer's
  // requests to end without one.
  let drawn = false, settledAt = null;
  while (Date.now() - t0 < timeoutMs) {
    const [lines, settled] = await evaluate(`[document.querySelectorAll('${PATHS}').length +
        [...document.querySelectorAll('${TRACKS}')].reduce((n, c) => n + Number(c.dataset.drawnVertices || 0), 0),
        !!window.GXmlHttp && GXmlHttp.created_ > 0 && GXmlHttp.finished_ === GXmlHttp.created_]`);
    drawn = lines > 0;
    if (drawn) break;
    // A canvas is painted at the next animation frame after the track arrived.
    if (settled && settledAt === null) settledAt = Date.now();
    if (settledAt !== null && Date.now() - settledAt > 1000) break;
    await sleep(5);
  }
  await evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))');
  if (drawn) out('time_drawn', Date.now() - t0);
  if (profileFile) {
    const { profile } = await page('Profiler.stop');
    writeFileSync(profileFile, JSON.stringify(profile));
  }
  // The page's own processor time until now (its main thread's tasks, and their scripts).
  const { metrics } = await page('Performance.getMetrics');
  const metric = (name) => Math.round(1000 * ((metrics.find((m) => m.name === name) || {}).value || 0));
  out('cpu', metric('TaskDuration'), metric('ScriptDuration'));
  if (process.env.PROBE_EVAL) out('eval', await evaluate(process.env.PROBE_EVAL));
  await sleep(100);

  const box = await evaluate("(() => { const m = document.getElementById('map'); return m ? [m.offsetWidth, m.offsetHeight] : [0, 0]; })()");
  out('mapbox', box[0], box[1]);
  const paths = await evaluate(`[...document.querySelectorAll('${PATHS}')].map(p =>
      [p.getAttribute('stroke'), p.getAttribute('stroke-width'), p.getAttribute('stroke-opacity')])`);
  for (const p of paths) out('path', ...p);
  const tracks = await evaluate(`[...document.querySelectorAll('${TRACKS}')].map(c => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let painted = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0) painted++;
      return [c.dataset.styles || '', painted]; })`);
  for (const [styles, painted] of tracks) {
    for (const style of styles.split(';').filter((x) => x)) out('path', ...style.split(' '));
    out('trackpixels', painted);
  }
  out('description', await evaluate(`(() => { const m = document.getElementById('map');
      const d = m && document.getElementById(m.getAttribute('aria-describedby') || '');
      return m ? (m.getAttribute('aria-label') || '') + ': ' + (d ? d.textContent : '') : ''; })()`));
  const poly = await evaluate(`(() => { const p = window.polyline; if (!p || !p.getVertexCount) return null;
      const n = p.getVertexCount(); if (n === 0) return [0, '', '', '', ''];
      const a = p.getVertex(0), b = p.getVertex(n - 1); return [n, a.lat(), a.lng(), b.lat(), b.lng()]; })()`);
  if (poly) out('polyline', ...poly);
  const markerQuery = `[...document.querySelectorAll('${ICONS}')].map(e => {
      const r = e.getBoundingClientRect();
      return [e.getAttribute('src').replace(/^.*\\//, ''), Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2),
              e.getAttribute('aria-label') || e.getAttribute('alt') || '']; })`;
  const markers = await evaluate(markerQuery);
  markers.forEach((m, i) => out('marker', i, ...m));

  const shot = opt('--screenshot');
  if (shot) {
    const { data } = await page('Page.captureScreenshot', { format: 'png' });
    writeFileSync(shot, Buffer.from(data, 'base64'));
  }

  if (doWhole) {
    await page('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Home', code: 'Home', windowsVirtualKeyCode: 36 });
    await page('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Home', code: 'Home', windowsVirtualKeyCode: 36 });
    await sleep(300);
    const now = await evaluate(markerQuery);
    const inside = now.filter(([, x, y]) => x >= 0 && y >= 0 && x <= box[0] && y <= box[1]).length;
    const xs = now.map(([, x]) => x), ys = now.map(([, , y]) => y);
    out('whole', inside, now.length, Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys));
  }

  if (doInteract) {
    await evaluate(`window.__longTasks = []; new PerformanceObserver((l) => l.getEntries().forEach((e) =>
        window.__longTasks.push(e.duration))).observe({ entryTypes: ['longtask'] }); 1`);
    const key = async (k, code, vk) => {
      await page('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: k, code, windowsVirtualKeyCode: vk });
      await page('Input.dispatchKeyEvent', { type: 'keyUp', key: k, code, windowsVirtualKeyCode: vk });
      await sleep(400);
    };
    const click = async (selector) => {
      await evaluate(`document.querySelector('#map ${selector}').click()`);
      await sleep(400);
    };
    let steps = 0;
    for (let i = 0; i < 4; i++, steps++) await click('.leaflet-control-zoom-in');
    await evaluate("document.getElementById('map').focus()");
    for (const [k, code, vk] of [['ArrowLeft', 'ArrowLeft', 37], ['ArrowUp', 'ArrowUp', 38],
                                 ['ArrowRight', 'ArrowRight', 39], ['ArrowDown', 'ArrowDown', 40]]) {
      await key(k, code, vk);
      steps++;
    }
    for (let i = 0; i < 6; i++, steps++) await click('.leaflet-control-zoom-out');
    await key('Home', 'Home', 36);
    steps++;
    const long = await evaluate('window.__longTasks');
    out('interaction', steps, long.length ? Math.round(Math.max(...long)) : 0, long.length);
  }

  if (doClicks) {
    let lastPhoto = -1;
    for (let i = 0; i < markers.length; i++) {
      const now = (await evaluate(markerQuery))[i];
      const [x, y] = [now[1], now[2]];
      let how = 'mouse';
      if (x > 0 && y > 0 && x < box[0] && y < box[1]) {
        for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
          await page('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
        }
      } else {
        how = 'element';
        await evaluate(`document.querySelectorAll('${ICONS}')[${i}].click()`);
      }
      let html = null;
      for (let k = 0; k < 200 && html === null; k++) {
        html = await evaluate("(() => { const c = document.querySelector('.leaflet-popup-content'); return c ? c.innerHTML : null; })()");
        if (html === null) await sleep(10);
      }
      out('window', i, how, html === null ? '(none)' : html);
      if (html && html.includes('<img')) {
        let ok = false;
        for (let k = 0; k < 200 && !ok; k++) {
          ok = await evaluate("(() => { const g = document.querySelector('.leaflet-popup-content img'); return !!g && g.complete && g.naturalWidth > 0; })()");
          if (!ok) await sleep(10);
        }
        out('image', i, ok ? 1 : 0);
        lastPhoto = i;
      }
      await evaluate("(() => { const b = document.querySelector('.leaflet-popup-close-button'); if (b) b.click(); })()");
      await sleep(20);
      out('closed', await evaluate('String(window.bullonOn)'));
      await sleep(400);  // the map may still be panning after the window moved it
    }
    const popupShot = opt('--popup-screenshot');
    if (popupShot && lastPhoto >= 0) {
      await evaluate(`document.querySelectorAll('${ICONS}')[${lastPhoto}].click()`);
      await sleep(300);
      const { data } = await page('Page.captureScreenshot', { format: 'png' });
      writeFileSync(popupShot, Buffer.from(data, 'base64'));
    }
  }
  await sleep(50);  // late errors
}

main().then(() => {
  clearTimeout(watchdog);
  chrome.removeAllListeners('exit');
  finish(0);
}).catch((e) => {
  console.error(`browser_probe: ${e.message}\n${chromeLog.slice(-2000)}`);
  chrome.removeAllListeners('exit');
  finish(1);
});
