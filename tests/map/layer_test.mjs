// The map layer's own pieces run in node (no browser): its reading of XML documents and the
// levels of its line simplification.
//   node layer_test.mjs maps   (the built layer script, Leaflet joined in front)
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import assert from 'node:assert/strict';

// Just enough of a page for the layer to load; the layer's script is the tail of "maps".
const noop = () => {};
const element = () => ({ style: {}, setAttribute: noop, appendChild: noop, classList: { add: noop } });
const document = { currentScript: null, createElement: element, head: element(), documentElement: element(),
                   addEventListener: noop };
const extendable = { extend: () => function () {} };
const L = { Path: extendable, Control: extendable, Layer: extendable, icon: () => ({}) };
const window = { document, L, navigator: { language: 'en' }, setTimeout, clearTimeout };
window.window = window;
const context = vm.createContext(window);
const maps = readFileSync(process.argv[2], 'utf8');
vm.runInContext(maps.slice(maps.lastIndexOf('/*\n * Geolark map layer')), context);
const { GXml, GeolarkLayer_: layer } = window;

const cases = [];
const test = (name, fn) => cases.push([name, fn]);
const points = (doc) => doc.documentElement.getElementsByTagName('trk').map((t) =>
  t.getElementsByTagName('trkpt').map((p) => [p.getAttribute('lat'), p.getAttribute('lon')]));

test('tracks and their points as the page reads them', () => {
  const table = [
    ['one track', '<gpx><trk><trkseg><trkpt lat="1" lon="2"><ele>3</ele></trkpt><trkpt lat="4" lon="5"/></trkseg></trk></gpx>',
     [[['1', '2'], ['4', '5']]]],
    ['two tracks, blanks and line ends in tags, single quotes', "<?xml version='1.0'?>\r\n<gpx>\r\n<trk >\r\n<trkpt\r\n lat = '1.5'\tlon='-2'></trkpt></trk>\n<trk><trkpt lon=\"7\" lat=\"6\"/></trk></gpx>",
     [[['1.5', '-2']], [['6', '7']]]],
    ['names that only begin alike are other elements', '<gpx><trkx><trkpt lat="9" lon="9"/></trkx><trk><trkptx lat="8"/><trkpt lat="1" lon="1"/></trk></gpx>',
     [[['1', '1']]]],
    ['comments and CDATA hide what they hold', '<!-- <gpx> --><gpx><trk><!-- <trkpt lat="0" lon="0"/> --><trkpt lat="1" lon="1"/><![CDATA[<trkpt lat="2" lon="2"/></trk>]]></trk><!-- </gpx> --></gpx>',
     [[['1', '1']]]],
    ['a ">" inside a value and entities in values', '<gpx><trk><trkpt desc="a>b" lat="&#49;&#x32;" lon="3&amp;"/></trk></gpx>',
     [[['12', '3&']]]],
    ['a track nested in a track ends at its own end tag', '<gpx><trk><trkpt lat="1" lon="1"/><trk><trkpt lat="2" lon="2"/></trk><trkpt lat="3" lon="3"/></trk></gpx>',
     [[['1', '1'], ['2', '2'], ['3', '3']], [['2', '2']]]],
    ['a missing attribute is null, an empty track has no points', '<gpx><trk><trkpt lon="1"/></trk><trk/></gpx>',
     [[[null, '1']], []]],
    ['text that is no document has no tracks', 'no xml here', []],
  ];
  for (const [name, text, expected] of table) {
    assert.deepEqual(JSON.parse(JSON.stringify(points(GXml.parse(text)))), expected, name);
  }
});

test('element names, text and item()', () => {
  const doc = GXml.parse('<gpx><trk><name>A &amp; B</name><trkpt lat="1" lon="2"/></trk></gpx>');
  assert.equal(doc.documentElement.nodeName, 'gpx');
  const trk = doc.getElementsByTagName('trk').item(0);
  assert.equal(trk.nodeType, 1);
  assert.equal(GXml.value(trk.getElementsByTagName('name')[0]), 'A & B');
  assert.equal(trk.getElementsByTagName('trkpt').item(1), null);
  assert.equal(trk.getElementsByTagName('trkpt')[0].hasAttribute('lat'), true);
});

// Douglas-Peucker at tolerance t, written plainly: the vertices it keeps.
function plainDp(xs, ys, t) {
  const keep = new Set([0, xs.length - 1]);
  const span = (a, b) => {
    let max = -1, at = -1;
    for (let i = a + 1; i < b; i++) {
      const dx = xs[b] - xs[a], dy = ys[b] - ys[a], len2 = dx * dx + dy * dy;
      let u = len2 === 0 ? 0 : ((xs[i] - xs[a]) * dx + (ys[i] - ys[a]) * dy) / len2;
      u = Math.max(0, Math.min(1, u));
      const d = Math.hypot(xs[i] - xs[a] - u * dx, ys[i] - ys[a] - u * dy);
      if (d > max) { max = d; at = i; }
    }
    if (at >= 0 && max > t) { keep.add(at); span(a, at); span(at, b); }
  };
  span(0, xs.length - 1);
  return [...keep].sort((a, b) => a - b);
}

test('one pass of levels gives the simplification at every tolerance', () => {
  let seed = 7;
  const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647 - 0.5;
  const n = 900, xs = new Float64Array(n), ys = new Float64Array(n);
  let x = 0, y = 0, heading = 0;
  for (let i = 0; i < n; i++) {
    heading += rnd();
    x += Math.cos(heading);
    y += Math.sin(heading);
    xs[i] = x;
    ys[i] = y;
  }
  const level = layer.lineLevels(xs, ys);
  for (const t of [0.01, 0.3, 1, 3, 10, 40]) {
    const chosen = [];
    for (let i = 0; i < n; i++) if (level[i] > t) chosen.push(i);
    assert.deepEqual(chosen, plainDp(xs, ys, t), `tolerance ${t}`);
  }
  // Collinear points stand at no tolerance; the ends at every one.
  assert.deepEqual([...layer.lineLevels(new Float64Array([0, 1, 2]), new Float64Array([0, 0, 0]))], [Infinity, 0, Infinity]);
  assert.equal(layer.lineLevels(new Float64Array(0), new Float64Array(0)).length, 0);
});

test('the projection is the map\'s Web Mercator, as fractions of the world', () => {
  assert.equal(layer.mercatorX(-180), 0);
  assert.equal(layer.mercatorX(0), 0.5);
  assert.equal(layer.mercatorY(0), 0.5);
  assert.ok(Math.abs(layer.mercatorY(85.0511287798)) < 1e-9);
  assert.equal(layer.mercatorY(89), layer.mercatorY(85.0511287798));
});

let failed = 0;
for (const [name, fn] of cases) {
  try {
    fn();
    console.log(`ok   ${name}`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
process.exit(failed ? 1 : 0);
