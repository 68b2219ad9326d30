/*
 * PolylineEncoder for Geolark's map page.
 *
 * new PolylineEncoder([numLevels, zoomFactor, verySmall, forceEndpoints])
 *   dpEncode(points)        -> { encodedPoints, encodedLevels, encodedPointsLiteral, count }
 *   dpEncodeToGPolyline(points, colour, weight, opacity) -> a GPolyline overlay of the map layer
 *
 * points is an array of GLatLng. The track is simplified with Douglas-Peucker (a point stays when
 * it lies farther than verySmall degrees from the line its neighbours span) and written in the
 * encoded-polyline form: latitude and longitude in 1e-5 degrees, each the signed difference to
 * the previous point, in 5-bit groups offset by 63. Each kept point has a level (how far out it
 * still shows), encoded the same way without sign.
 */
function PolylineEncoder(numLevels, zoomFactor, verySmall, forceEndpoints) {
  this.numLevels = numLevels == null ? 18 : numLevels;
  this.zoomFactor = zoomFactor == null ? 2 : zoomFactor;
  this.verySmall = verySmall == null ? 0.00001 : verySmall;
  this.forceEndpoints = forceEndpoints == null ? true : forceEndpoints;
  this.zoomLevelBreaks = [];
  for (var i = 0; i < this.numLevels; i++) {
    this.zoomLevelBreaks.push(this.verySmall * Math.pow(this.zoomFactor, this.numLevels - i - 1));
  }
}

// Distance in degrees from p to the segment a-b, on the plane of latitude and longitude.
PolylineEncoder.prototype.distance = function (p, a, b) {
  var px = p.lng(), py = p.lat(), ax = a.lng(), ay = a.lat(), bx = b.lng(), by = b.lat();
  var dx = bx - ax, dy = by - ay;
  var len2 = dx * dx + dy * dy;
  var t = len2 === 0 ? 0 : ((px - ax) * dx + (py - ay) * dy) / len2;
  if (t < 0) t = 0; else if (t > 1) t = 1;
  var ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return Math.sqrt(ex * ex + ey * ey);
};

// Level of a kept point from its Douglas-Peucker distance.
PolylineEncoder.prototype.computeLevel = function (d) {
  var lev = 0;
  if (d > this.verySmall) {
    while (lev < this.numLevels - 1 && d < this.zoomLevelBreaks[lev]) lev++;
  } else {
    lev = this.numLevels - 1;
  }
  return this.numLevels - lev - 1;
};

PolylineEncoder.encodeSigned = function (value) {
  var s = value << 1;
  if (value < 0) s = ~s;
  return PolylineEncoder.encodeUnsigned(s);
};

PolylineEncoder.encodeUnsigned = function (value) {
  var out = '';
  while (value >= 0x20) {
    out += String.fromCharCode((0x20 | (value & 0x1f)) + 63);
    value >>>= 5;
  }
  return out + String.fromCharCode(value + 63);
};

// Douglas-Peucker over the points that are numbers: their latitudes and longitudes and, for each
// one that stays, its distance (0: dropped; Infinity: an end or a joint).
PolylineEncoder.prototype.simplify = function (input) {
  var n0 = input.length;
  var ys = new Float64Array(n0), xs = new Float64Array(n0), n = 0;
  for (var k = 0; k < n0; k++) {
    var q = input[k];
    if (!q) continue;
    var lat = q.lat(), lng = q.lng();
    if (isFinite(lat) && isFinite(lng)) {
      ys[n] = lat;
      xs[n] = lng;
      n++;
    }
  }
  xs = xs.subarray(0, n);
  ys = ys.subarray(0, n);
  var dists = new Float64Array(n);  // 0: dropped (for now)
  if (n > 0) dists[0] = dists[n - 1] = Infinity;
  // Douglas-Peucker with an explicit stack, so that a long track cannot exhaust the call stack.
  // Among equally distant points the one nearest the middle splits, and the track is taken in
  // pieces of at most SPAN points (their joints stay): even a track that zigzags evenly costs no
  // more than SPAN distance tests per point. Distances as in distance(), squared while searching.
  var SPAN = 1024;
  var stack = [];
  for (var from = 0; from < n - 1; from += SPAN) stack.push(from, Math.min(from + SPAN, n - 1));
  for (var joint = SPAN; joint < n - 1; joint += SPAN) dists[joint] = Infinity;
  var small2 = this.verySmall * this.verySmall;
  while (stack.length > 0) {
    var b = stack.pop(), a = stack.pop();
    var ax = xs[a], ay = ys[a], dx = xs[b] - ax, dy = ys[b] - ay;
    var len2 = dx * dx + dy * dy;
    var middle = (a + b) / 2;
    var max2 = 0, maxAt = -1;
    for (var i = a + 1; i < b; i++) {
      var px = xs[i] - ax, py = ys[i] - ay;
      var t = len2 === 0 ? 0 : (px * dx + py * dy) / len2;
      if (t < 0) t = 0; else if (t > 1) t = 1;
      var ex = px - t * dx, ey = py - t * dy;
      var d2 = ex * ex + ey * ey;
      if (d2 > max2 || (d2 === max2 && maxAt >= 0 && Math.abs(i - middle) < Math.abs(maxAt - middle))) {
        max2 = d2;
        maxAt = i;
      }
    }
    if (max2 > small2) {
      dists[maxAt] = Math.sqrt(max2);
      if (maxAt - a > 1) stack.push(a, maxAt);
      if (b - maxAt > 1) stack.push(maxAt, b);
    }
  }
  return { lats: ys, lngs: xs, dists: dists, n: n };
};

PolylineEncoder.prototype.dpEncode = function (input) {
  var s = this.simplify(input), n = s.n;
  var encodedPoints = '', encodedLevels = '', count = 0;
  var plat = 0, plng = 0;
  for (var j = 0; j < n; j++) {
    var end = j === 0 || j === n - 1;
    if (s.dists[j] === 0) continue;
    var lat = Math.round(s.lats[j] * 1e5);
    var lng = Math.round(s.lngs[j] * 1e5);
    encodedPoints += PolylineEncoder.encodeSigned(lat - plat) + PolylineEncoder.encodeSigned(lng - plng);
    plat = lat;
    plng = lng;
    var level = end && this.forceEndpoints ? this.numLevels - 1
                                           : this.computeLevel(end ? 0 : s.dists[j]);
    encodedLevels += PolylineEncoder.encodeUnsigned(level);
    count++;
  }
  return {
    encodedPoints: encodedPoints,
    encodedLevels: encodedLevels,
    encodedPointsLiteral: encodedPoints.replace(/\\/g, '\\\\'),
    count: count
  };
};

// The overlay of the encoded line. With Geolark's map layer the kept points go to it as numbers
// (the positions the encoded form holds, in 1e-5 degrees), sparing the text's encoding and
// decoding; any other map API gets the encoded form.
PolylineEncoder.prototype.dpEncodeToGPolyline = function (points, colour, weight, opacity) {
  if (typeof GPolyline.fromArrays_ === 'function') {
    var s = this.simplify(points), lats = new Float64Array(s.n), lngs = new Float64Array(s.n), m = 0;
    for (var j = 0; j < s.n; j++) {
      if (s.dists[j] === 0) continue;
      lats[m] = Math.round(s.lats[j] * 1e5) * 1e-5;
      lngs[m] = Math.round(s.lngs[j] * 1e5) * 1e-5;
      m++;
    }
    return GPolyline.fromArrays_(lats.subarray(0, m), lngs.subarray(0, m), colour, weight, opacity);
  }
  var r = this.dpEncode(points);
  return GPolyline.fromEncoded({
    color: colour,
    weight: weight,
    opacity: opacity,
    points: r.encodedPoints,
    levels: r.encodedLevels,
    zoomFactor: this.zoomFactor,
    numLevels: this.numLevels
  });
};
