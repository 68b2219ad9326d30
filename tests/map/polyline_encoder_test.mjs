// PolylineEncoder.js of the map layer, run in node: node polyline_encoder_test.mjs PolylineEncoder.js
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import assert from 'node:assert/strict';

function GLatLng(lat, lng) { this.la = lat; this.ln = lng; }
GLatLng.prototype.lat = function () { return this.la; };
GLatLng.prototype.lng = function () { return this.ln; };
const made = [];
const context = { GLatLng, GPolyline: { fromEncoded: (o) => { made.push(o); return { encoded: o }; } } };
vm.createContext(context);
vm.runInContext(readFileSync(process.argv[2], 'utf8'), context);
const encoder = vm.runInContext('new PolylineEncoder()', context);
const P = (pairs) => pairs.map(([a, b]) => new GLatLng(a, b));

const cases = [];
const test = (name, fn) => cases.push([name, fn]);

test('the encoded form of the well-known three-point example', () => {
  const r = encoder.dpEncode(P([[38.5, -120.2], [40.7, -120.95], [43.252, -126.453]]));
  assert.equal(r.encodedPoints, '_p~iF~ps|U_ulLnnqC_mqNvxq`@');
  assert.equal(r.count, 3);
  assert.equal(r.encodedLevels.length, 3);
  assert.equal(r.encodedLevels[0], String.fromCharCode(17 + 63));  // end points: the top level
  assert.equal(r.encodedLevels[2], String.fromCharCode(17 + 63));
});

test('points on a straight line are dropped, a corner stays', () => {
  assert.equal(encoder.dpEncode(P([[47, 8], [47, 8.001], [47, 8.002], [47, 8.003]])).count, 2);
  assert.equal(encoder.dpEncode(P([[47, 8], [47, 8.001], [47, 8.002], [47.001, 8.002], [47.002, 8.002]])).count, 3);
});

test('a point closer to the line than verySmall is dropped', () => {
  assert.equal(encoder.dpEncode(P([[47, 8], [47.000005, 8.001], [47, 8.002]])).count, 2);
  assert.equal(encoder.dpEncode(P([[47, 8], [47.0001, 8.001], [47, 8.002]])).count, 3);
});

test('one point, two points and points that are not numbers', () => {
  assert.equal(encoder.dpEncode(P([[47, 8]])).count, 1);
  assert.equal(encoder.dpEncode(P([[47, 8], [48, 9]])).count, 2);
  assert.equal(encoder.dpEncode([]).encodedPoints, '');
  const r = encoder.dpEncode(P([[47, 8], [NaN, 8.5], [47, NaN], [48, 9]]));
  assert.equal(r.count, 2);
  assert.equal(r.encodedPoints, encoder.dpEncode(P([[47, 8], [48, 9]])).encodedPoints);
});

test('a long zigzag track is simplified without exhausting the stack', () => {
  const pts = [];
  for (let i = 0; i < 100000; i++) pts.push(new GLatLng(47 + (i % 2) * 0.001, 8 + i * 0.0001));
  const r = encoder.dpEncode(pts);
  assert.equal(r.count, 100000);
  const straight = [];
  for (let i = 0; i < 100000; i++) straight.push(new GLatLng(47, 8 + i * 0.0001));
  // A straight track keeps its ends and the joints of the pieces it is taken in.
  assert.ok(encoder.dpEncode(straight).count <= 2 + Math.ceil(100000 / 1024));
});

test('dpEncodeToGPolyline hands colour, weight and opacity to the overlay', () => {
  encoder.dpEncodeToGPolyline(P([[38.5, -120.2], [43.252, -126.453]]), '#0000ff', 6, 0.6);
  const o = made.at(-1);
  assert.equal(o.color, '#0000ff');
  assert.equal(o.weight, 6);
  assert.equal(o.opacity, 0.6);
  assert.equal(o.points, encoder.dpEncode(P([[38.5, -120.2], [43.252, -126.453]])).encodedPoints);
  assert.equal(o.numLevels, 18);
  assert.equal(o.zoomFactor, 2);
});

test('with the layer\'s GPolyline the kept points go as numbers, the same as the encoded form', () => {
  const arrays = [];
  const layer = { GLatLng, GPolyline: { fromEncoded: () => assert.fail('encoded'),
                                        fromArrays_: (lats, lngs, c, w, o) => { arrays.push({ lats, lngs, c, w, o }); return {}; } } };
  vm.createContext(layer);
  vm.runInContext(readFileSync(process.argv[2], 'utf8'), layer);
  const pts = [];
  for (let i = 0; i < 5000; i++) pts.push(new GLatLng(47 + Math.sin(i / 50) * 0.01 + i * 1e-6, 8 + i * 0.0001));
  pts.splice(100, 0, new GLatLng(NaN, 8));
  vm.runInContext('new PolylineEncoder()', layer).dpEncodeToGPolyline(pts, '#0000ff', 6, 0.6);
  const got = arrays.at(-1);
  assert.deepEqual([got.c, got.w, got.o], ['#0000ff', 6, 0.6]);
  // Decoding the encoded form of the same points gives exactly these numbers.
  const text = encoder.dpEncode(pts).encodedPoints;
  const lats = [], lngs = [];
  for (let at = 0, lat = 0, lng = 0; at < text.length;) {
    const next = () => {
      let result = 0, shift = 0, b;
      do { b = text.charCodeAt(at++) - 63; result |= (b & 0x1f) << shift; shift += 5; } while (b >= 0x20);
      return result & 1 ? ~(result >> 1) : result >> 1;
    };
    lat += next(); lng += next();
    lats.push(lat * 1e-5); lngs.push(lng * 1e-5);
  }
  assert.deepEqual([...got.lats], lats);
  assert.deepEqual([...got.lngs], lngs);
  assert.ok(lats.length > 10 && lats.length < 5000);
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
