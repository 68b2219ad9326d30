/*
 * Geolark map layer: the names of the map API (version 2) that Geolark's map page uses, drawn
 * with Leaflet over OpenStreetMap tiles. The build joins Leaflet and this file into the script
 * "maps" that the page loads from MapsBase; the icons lie under MapsBase + "/mapfiles/".
 *
 * Objects: GMap2, GLatLng, GLatLngBounds, GPoint, GSize, GIcon, GMarker, GPolyline (with
 * fromEncoded), GMapType, the controls GLargeMapControl, GSmallMapControl, GMapTypeControl,
 * GScaleControl, GOverviewMapControl; GEvent, GXmlHttp, GXml, GDownloadUrl, GLog, GUnload,
 * GBrowserIsCompatible.
 */
(function (window, document) {
  'use strict';
  var L = window.L;
  var script = document.currentScript;
  var base = script && script.src ? script.src.replace(/[?#].*$/, '').replace(/\/[^\/]*$/, '') : '.';

  var css = document.createElement('link');
  css.rel = 'stylesheet';
  css.href = base + '/leaflet/leaflet.css';
  (document.head || document.documentElement).appendChild(css);

  var MAX_ZOOM = 19;
  var OSM_ATTRIBUTION =
      '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors';

  // ---- events -------------------------------------------------------------------------------
  var GEvent = {
    addListener: function (source, name, fn) {
      var handle = { source: source, name: name, fn: fn, dom: null };
      var all = source.__gevents || (source.__gevents = {});
      (all[name] || (all[name] = [])).push(handle);
      if (source.nodeType || source === window) {
        handle.dom = function (e) { fn.call(source, e); };
        source.addEventListener(name, handle.dom, false);
      }
      return handle;
    },
    addDomListener: function (source, name, fn) { return GEvent.addListener(source, name, fn); },
    bind: function (source, name, object, method) {
      return GEvent.addListener(source, name, function () { return method.apply(object, arguments); });
    },
    removeListener: function (handle) {
      var list = handle && handle.source.__gevents && handle.source.__gevents[handle.name];
      if (!list) return;
      var at = list.indexOf(handle);
      if (at >= 0) list.splice(at, 1);
      if (handle.dom) handle.source.removeEventListener(handle.name, handle.dom, false);
    },
    clearListeners: function (source, name) {
      var all = source.__gevents;
      if (!all) return;
      Object.keys(all).forEach(function (key) {
        if (name === undefined || key === name) {
          all[key].slice().forEach(GEvent.removeListener);
        }
      });
    },
    clearInstanceListeners: function (source) { GEvent.clearListeners(source); },
    trigger: function (source, name) {
      var args = Array.prototype.slice.call(arguments, 2);
      var list = source.__gevents && source.__gevents[name];
      if (!list) return;
      list.slice().forEach(function (h) { h.fn.apply(source, args); });
    }
  };

  // ---- values -------------------------------------------------------------------------------
  function GLatLng(lat, lng) {
    this.lat_ = +lat;
    this.lng_ = +lng;
  }
  GLatLng.prototype = {
    constructor: GLatLng,
    lat: function () { return this.lat_; },
    lng: function () { return this.lng_; },
    equals: function (o) { return !!o && o.lat() === this.lat_ && o.lng() === this.lng_; },
    toString: function () { return '(' + this.lat_ + ', ' + this.lng_ + ')'; },
    toUrlValue: function (precision) {
      var p = precision === undefined ? 6 : precision;
      return this.lat_.toFixed(p) + ',' + this.lng_.toFixed(p);
    }
  };

  function GPoint(x, y) {
    this.x = x;
    this.y = y;
  }
  GPoint.prototype.toString = function () { return '(' + this.x + ', ' + this.y + ')'; };
  GPoint.prototype.equals = function (o) { return !!o && o.x === this.x && o.y === this.y; };

  function GSize(width, height) {
    this.width = width;
    this.height = height;
  }

  // A position for Leaflet from a GLatLng, or from a GPoint read as (longitude, latitude).
  function toLeaflet(p) {
    if (p instanceof GLatLng) return L.latLng(p.lat_, p.lng_);
    if (p instanceof GPoint) return L.latLng(p.y, p.x);
    return L.latLng(p);
  }
  function fromLeaflet(ll) { return new GLatLng(ll.lat, ll.lng); }

  function GLatLngBounds(sw, ne) {
    this.b_ = L.latLngBounds([]);
    if (sw) this.extend(sw);
    if (ne) this.extend(ne);
  }
  GLatLngBounds.prototype = {
    constructor: GLatLngBounds,
    extend: function (p) { this.b_.extend(toLeaflet(p)); },
    isEmpty: function () { return !this.b_.isValid(); },
    getSouthWest: function () { return fromLeaflet(this.b_.getSouthWest()); },
    getNorthEast: function () { return fromLeaflet(this.b_.getNorthEast()); },
    getCenter: function () { return fromLeaflet(this.b_.getCenter()); },
    contains: function (p) { return this.b_.contains(toLeaflet(p)); },
    containsLatLng: function (p) { return this.b_.contains(toLeaflet(p)); },
    intersects: function (o) { return this.b_.intersects(o.b_); },
    toSpan: function () {
      var sw = this.b_.getSouthWest(), ne = this.b_.getNorthEast();
      return new GLatLng(ne.lat - sw.lat, ne.lng - sw.lng);
    }
  };

  // ---- icons and markers ----------------------------------------------------------------------
  function GIcon(copy, image) {
    if (copy) {
      for (var key in copy) {
        if (Object.prototype.hasOwnProperty.call(copy, key)) this[key] = copy[key];
      }
    }
    if (image) this.image = image;
  }
  GIcon.prototype.toLeaflet_ = function () {
    var anchor = this.iconAnchor ||
        (this.iconSize ? new GPoint(this.iconSize.width / 2, this.iconSize.height) : null);
    var o = { iconUrl: this.image, className: 'gmap-icon' };
    if (this.iconSize) o.iconSize = [this.iconSize.width, this.iconSize.height];
    if (anchor) o.iconAnchor = [anchor.x, anchor.y];
    if (this.shadow) {
      o.shadowUrl = this.shadow;
      if (this.shadowSize) o.shadowSize = [this.shadowSize.width, this.shadowSize.height];
      if (anchor) o.shadowAnchor = [anchor.x, anchor.y];
    }
    var tip = this.infoWindowAnchor;
    o.popupAnchor = tip && anchor ? [tip.x - anchor.x, tip.y - anchor.y] : [0, 0];
    return L.icon(o);
  };

  var G_DEFAULT_ICON = new GIcon();
  G_DEFAULT_ICON.image = base + '/mapfiles/kml/pushpin/blue-pushpin_maps.png';
  G_DEFAULT_ICON.shadow = base + '/mapfiles/kml/pushpin/blue-pushpin_maps.shadow.png';
  G_DEFAULT_ICON.shadowSize = new GSize(22, 20);
  G_DEFAULT_ICON.iconAnchor = new GPoint(6, 20);
  G_DEFAULT_ICON.infoWindowAnchor = new GPoint(5, 1);

  function GMarker(point, iconOrOptions) {
    var icon = iconOrOptions;
    if (icon && !(icon instanceof GIcon)) icon = icon.icon;
    this.icon_ = icon || G_DEFAULT_ICON;
    this.latlng_ = toLeaflet(point);
    this.map_ = null;
    var title = iconOrOptions && iconOrOptions.title;
    this.lm_ = L.marker(this.latlng_, { icon: this.icon_.toLeaflet_(), title: title || '' });
    var self = this;
    ['click', 'dblclick', 'mouseover', 'mouseout', 'mousedown', 'mouseup'].forEach(function (name) {
      self.lm_.on(name, function () { GEvent.trigger(self, name, self.getLatLng()); });
    });
  }
  GMarker.prototype = {
    constructor: GMarker,
    getLatLng: function () { return fromLeaflet(this.latlng_); },
    getPoint: function () { return fromLeaflet(this.latlng_); },
    setLatLng: function (p) {
      this.latlng_ = toLeaflet(p);
      this.lm_.setLatLng(this.latlng_);
    },
    getIcon: function () { return this.icon_; },
    show: function () { this.lm_.setOpacity(1); },
    hide: function () { this.lm_.setOpacity(0); },
    openInfoWindowHtml: function (html) {
      if (!this.map_) return;
      var a = this.lm_.options.icon.options.popupAnchor || [0, 0];
      this.map_.openInfoWindowAt_(this.latlng_, html, a);
    },
    openInfoWindow: function (content) {
      this.openInfoWindowHtml(typeof content === 'string' ? content : content.outerHTML);
    },
    closeInfoWindow: function () { if (this.map_) this.map_.closeInfoWindow(); },
    addTo_: function (map) {
      this.map_ = map;
      this.lm_.addTo(map.lmap_);
    },
    remove_: function () {
      this.lm_.remove();
      this.map_ = null;
    }
  };

  // ---- lines --------------------------------------------------------------------------------
  // A line is kept as typed arrays: its positions and their Web Mercator projection as fractions
  // of the world (0 to 1 each way; a pixel at zoom z is 256 * 2^z times that, as the map
  // projects). It is drawn on a canvas by TrackLine, simplified for each zoom level.
  var MAX_LATITUDE = 85.0511287798;
  function mercatorX(lng) { return 0.5 + lng / 360; }
  function mercatorY(lat) {
    var s = Math.sin(Math.max(Math.min(lat, MAX_LATITUDE), -MAX_LATITUDE) * Math.PI / 180);
    return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
  }

  // Douglas-Peucker over the whole line, giving each vertex the largest tolerance at which it
  // still stands: its distance to the chord of the span that split on it, capped by the level of
  // the spans around it. The vertices whose level passes a tolerance t are exactly the
  // Douglas-Peucker simplification at t, so one pass serves every zoom level. The line is taken
  // in spans of at most SPAN vertices (their joints always stand): a line that zigzags evenly
  // costs no more than SPAN distance tests per vertex.
  var SPAN = 1024;
  function lineLevels(xs, ys) {
    var n = xs.length, level = new Float64Array(n), stack = [];
    if (n === 0) return level;
    level[0] = Infinity;
    for (var from = 0; from < n - 1; from += SPAN) {
      var to = Math.min(from + SPAN, n - 1);
      level[to] = Infinity;
      if (to - from > 1) stack.push(from, to, Infinity);
    }
    while (stack.length > 0) {
      var cap = stack.pop(), b = stack.pop(), a = stack.pop();
      var ax = xs[a], ay = ys[a], dx = xs[b] - ax, dy = ys[b] - ay;
      var len2 = dx * dx + dy * dy, max2 = -1, maxAt = -1;
      for (var i = a + 1; i < b; i++) {
        var px = xs[i] - ax, py = ys[i] - ay;
        var t = len2 === 0 ? 0 : (px * dx + py * dy) / len2;
        if (t < 0) t = 0; else if (t > 1) t = 1;
        var ex = px - t * dx, ey = py - t * dy, d2 = ex * ex + ey * ey;
        if (d2 > max2) { max2 = d2; maxAt = i; }
      }
      var d = Math.min(Math.sqrt(max2), cap);
      level[maxAt] = d;
      if (d > 0) {
        if (maxAt - a > 1) stack.push(a, maxAt, d);
        if (b - maxAt > 1) stack.push(maxAt, b, d);
      }
    }
    return level;
  }

  // Vertices per block: a block's box (of its vertices and the first of the next block) tells
  // whether it can reach the view; blocks outside are not drawn.
  var BLOCK = 256;
  // Tolerance of the simplification, in pixels: no vertex left out is farther than this from the
  // line drawn.
  var DRAW_TOLERANCE = 0.5;

  // A line on the map's canvas, drawn from its projected vertices: at each zoom level only the
  // vertices that stand at half a pixel, and only the blocks that reach the view.
  var TrackLine = L.Path.extend({
    options: { interactive: false, fill: false },
    initialize: function (xs, ys, options) {
      L.setOptions(this, options);
      var n = xs.length;
      this.xs_ = xs;
      this.ys_ = ys;
      this.level_ = lineLevels(xs, ys);
      var blocks = Math.ceil(n / BLOCK), box = new Float64Array(blocks * 4);
      var all = [Infinity, Infinity, -Infinity, -Infinity];
      for (var k = 0; k < blocks; k++) {
        var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
        for (var i = k * BLOCK, last = Math.min(i + BLOCK, n - 1); i <= last; i++) {
          var x = xs[i], y = ys[i];
          if (x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y < y0) y0 = y;
          if (y > y1) y1 = y;
        }
        box[4 * k] = x0; box[4 * k + 1] = y0; box[4 * k + 2] = x1; box[4 * k + 3] = y1;
        all = [Math.min(all[0], x0), Math.min(all[1], y0), Math.max(all[2], x1), Math.max(all[3], y1)];
      }
      this.box_ = box;
      this.all_ = all;
      this.zoom_ = null;
      this.chosen_ = new Int32Array(n);  // the vertices that stand at the current zoom
      this.chosenCount_ = 0;
      this.blockStart_ = new Int32Array(blocks + 1);  // each block's first entry in chosen_
      this.drawn_ = 0;  // vertices given to the canvas by the last drawing
    },
    choose_: function (tolerance) {
      var n = this.xs_.length, level = this.level_, chosen = this.chosen_, start = this.blockStart_;
      var m = 0, blocks = start.length - 1;
      for (var k = 0; k < blocks; k++) {
        start[k] = m;
        for (var i = k * BLOCK, end = Math.min(i + BLOCK, n); i < end; i++) {
          if (level[i] > tolerance) chosen[m++] = i;
        }
      }
      start[blocks] = m;
      this.chosenCount_ = m;
    },
    _project: function () {
      var map = this._map, zoom = map.getZoom(), scale = map.options.crs.scale(zoom);
      if (zoom !== this.zoom_) {
        this.choose_(DRAW_TOLERANCE / scale);
        this.zoom_ = zoom;
      }
      this.scale_ = scale;
      var o = map.getPixelOrigin(), a = this.all_, w = this._clickTolerance();
      this._pxBounds = this.xs_.length === 0 ? null :
          L.bounds(L.point(a[0] * scale - o.x - w, a[1] * scale - o.y - w),
                   L.point(a[2] * scale - o.x + w, a[3] * scale - o.y + w));
    },
    _update: function () {},
    _updatePath: function () {
      var r = this._renderer;
      if (!r._drawing || !this._map || this.chosenCount_ === 0) return;
      var ctx = r._ctx, scale = this.scale_, o = this._map.getPixelOrigin();
      var xs = this.xs_, ys = this.ys_, chosen = this.chosen_, start = this.blockStart_;
      var m = this.chosenCount_, box = this.box_, blocks = start.length - 1;
      var pad = this._clickTolerance() + DRAW_TOLERANCE + 1, rb = r._bounds;
      var vx0 = (rb.min.x - pad + o.x) / scale, vy0 = (rb.min.y - pad + o.y) / scale;
      var vx1 = (rb.max.x + pad + o.x) / scale, vy1 = (rb.max.y + pad + o.y) / scale;
      var pen = -1, drawn = 0;
      ctx.beginPath();
      for (var k = 0; k < blocks; k++) {
        var b = 4 * k;
        if (box[b] > vx1 || box[b + 2] < vx0 || box[b + 1] > vy1 || box[b + 3] < vy0) continue;
        // From the last vertex before the block to the first after it.
        var from = Math.max(start[k] - 1, 0), to = Math.min(start[k + 1], m - 1);
        if (from !== pen) {
          ctx.moveTo(xs[chosen[from]] * scale - o.x, ys[chosen[from]] * scale - o.y);
          drawn++;
        }
        for (var j = from + 1; j <= to; j++) {
          ctx.lineTo(xs[chosen[j]] * scale - o.x, ys[chosen[j]] * scale - o.y);
        }
        drawn += Math.max(to - from, 0);
        pen = to;
      }
      r._fillStroke(ctx, this);
      this.drawn_ = drawn;
      if (this.onDrawn_) this.onDrawn_();
    },
    _containsPoint: function () { return false; },
    _empty: function () { return this.xs_.length === 0; }
  });

  function decodePolyline(text) {
    var lats = [], lngs = [], at = 0, lat = 0, lng = 0;
    function next() {
      var result = 0, shift = 0, b;
      do {
        b = text.charCodeAt(at++) - 63;
        result |= (b & 0x1f) << shift;
        shift += 5;
      } while (b >= 0x20);
      return result & 1 ? ~(result >> 1) : result >> 1;
    }
    while (at < text.length) {
      lat += next();
      lng += next();
      lats.push(lat * 1e-5);
      lngs.push(lng * 1e-5);
    }
    return [Float64Array.from(lats), Float64Array.from(lngs)];
  }

  // A polyline of the map API over arrays of latitudes and longitudes (positions that are not
  // numbers are left out).
  function GPolyline(points, color, weight, opacity) {
    var list = points || [], n = list.length;
    var lats = new Float64Array(n), lngs = new Float64Array(n), m = 0;
    for (var i = 0; i < n; i++) {
      var p = list[i], lat, lng;
      if (p instanceof GPoint) { lat = +p.y; lng = +p.x; }
      else if (p && typeof p.lat === 'function') { lat = p.lat(); lng = p.lng(); }
      else continue;
      if (isFinite(lat) && isFinite(lng)) { lats[m] = lat; lngs[m] = lng; m++; }
    }
    this.init_(lats.subarray(0, m), lngs.subarray(0, m), color, weight, opacity);
  }
  GPolyline.fromEncoded = function (o) {
    var d = decodePolyline(o.points || '');
    return GPolyline.fromArrays_(d[0], d[1], o.color, o.weight, o.opacity);
  };
  // From Float64Arrays of latitudes and longitudes (finite numbers), taken as they are.
  GPolyline.fromArrays_ = function (lats, lngs, color, weight, opacity) {
    var line = Object.create(GPolyline.prototype);
    line.init_(lats, lngs, color, weight, opacity);
    return line;
  };
  GPolyline.prototype = {
    constructor: GPolyline,
    init_: function (lats, lngs, color, weight, opacity) {
      var n = lats.length, xs = new Float64Array(n), ys = new Float64Array(n);
      for (var i = 0; i < n; i++) {
        xs[i] = mercatorX(lngs[i]);
        ys[i] = mercatorY(lats[i]);
      }
      this.lats_ = lats;
      this.lngs_ = lngs;
      this.style_ = {
        color: color || '#0000ff',
        weight: weight == null ? 5 : weight,
        opacity: opacity == null ? 0.45 : opacity
      };
      this.line_ = new TrackLine(xs, ys, L.extend({ className: 'gmap-polyline' }, this.style_));
      this.map_ = null;
    },
    getVertexCount: function () { return this.lats_.length; },
    getVertex: function (i) {
      return i >= 0 && i < this.lats_.length ? new GLatLng(this.lats_[i], this.lngs_[i]) : undefined;
    },
    getBounds: function () {
      var b = new GLatLngBounds();
      for (var i = 0; i < this.lats_.length; i++) b.extend(new GLatLng(this.lats_[i], this.lngs_[i]));
      return b;
    },
    // Vertices given to the canvas by the last drawing.
    getDrawnCount_: function () { return this.line_.drawn_; },
    addTo_: function (map) {
      this.map_ = map;
      this.line_.options.renderer = map.trackRenderer_();
      this.line_.onDrawn_ = function () { map.noteDrawn_(); };
      this.line_.addTo(map.lmap_);
    },
    remove_: function () {
      this.line_.remove();
      this.map_ = null;
    }
  };

  // ---- map types and controls -------------------------------------------------------------
  function GMapType(name, url, attribution, maxZoom) {
    this.name_ = name;
    this.url_ = url;
    this.attribution_ = attribution;
    this.maxZoom_ = maxZoom;
  }
  GMapType.prototype.getName = function () { return this.name_; };
  GMapType.prototype.getMaximumResolution = function () { return this.maxZoom_; };
  GMapType.prototype.createLayer_ = function () {
    return L.tileLayer(this.url_, { attribution: this.attribution_, maxZoom: this.maxZoom_ });
  };

  var G_NORMAL_MAP = new GMapType('Map', 'https://tile.openstreetmap.org/{z}/{x}/{y}.png',
                                  OSM_ATTRIBUTION, MAX_ZOOM);
  var G_PHYSICAL_MAP = new GMapType('Terrain', 'https://tile.opentopomap.org/{z}/{x}/{y}.png',
                                    OSM_ATTRIBUTION + ', SRTM | &copy; OpenTopoMap (CC-BY-SA)', 17);
  var G_DEFAULT_MAP_TYPES = [G_NORMAL_MAP, G_PHYSICAL_MAP];

  function GLargeMapControl() {}
  GLargeMapControl.prototype.addTo_ = function (map) {
    this.lc_ = L.control.zoom({ position: 'topleft' }).addTo(map.lmap_);
  };
  function GSmallMapControl() {}
  GSmallMapControl.prototype = GLargeMapControl.prototype;
  function GSmallZoomControl() {}
  GSmallZoomControl.prototype = GLargeMapControl.prototype;

  function GMapTypeControl() {}
  GMapTypeControl.prototype.addTo_ = function (map) {
    var layers = {};
    map.mapTypes_.forEach(function (t, i) { layers[t.getName()] = map.typeLayers_[i]; });
    this.lc_ = L.control.layers(layers, null, { position: 'topright', collapsed: false })
                   .addTo(map.lmap_);
  };

  function GScaleControl() {}
  GScaleControl.prototype.addTo_ = function (map) {
    this.lc_ = L.control.scale({ position: 'bottomleft' }).addTo(map.lmap_);
  };

  // A small map in a corner that follows the big one a few zoom levels further out.
  function GOverviewMapControl(size) { this.size_ = size || new GSize(120, 120); }
  GOverviewMapControl.prototype.addTo_ = function (map) {
    var size = this.size_;
    var Box = L.Control.extend({
      onAdd: function () {
        var div = L.DomUtil.create('div', 'gmap-overview');
        div.style.width = size.width + 'px';
        div.style.height = size.height + 'px';
        div.style.border = '2px solid #888';
        div.style.background = '#ddd';
        div.setAttribute('aria-hidden', 'true');  // the big map, smaller: nothing to read out
        return div;
      }
    });
    var box = new Box({ position: 'bottomright' }).addTo(map.lmap_);
    var mini = L.map(box.getContainer(), {
      attributionControl: false, zoomControl: false, dragging: false, touchZoom: false,
      scrollWheelZoom: false, doubleClickZoom: false, boxZoom: false, keyboard: false
    });
    addWorldBase(mini, true);
    map.mapType_.createLayer_().addTo(mini);
    var frame = null;
    function follow() {
      if (!map.loaded_) return;
      var z = Math.max(0, map.lmap_.getZoom() - 4);
      mini.setView(map.lmap_.getCenter(), z, { animate: false });
      if (frame) frame.setBounds(map.lmap_.getBounds());
      else frame = L.rectangle(map.lmap_.getBounds(), { weight: 1, color: '#3040ff', interactive: false }).addTo(mini);
    }
    map.lmap_.on('moveend zoomend', follow);
    follow();
    this.mini_ = mini;
  };

  // ---- the world base map beneath the tiles ----------------------------------------------------
  // Land, coastlines and country borders from Natural Earth (world-atlas, joined into this script
  // at build time as GeolarkWorld), drawn on a canvas in a pane below the tiles: tiles that load
  // cover it, and a track shown without a network still stands on a recognisable map.
  // The overview map, four zoom levels further out, draws the coarser 1:110m map (GeolarkWorld110).
  //
  // The map's arcs are read once from the TopoJSON (quantised, delta-coded), projected and given
  // the levels of their simplification; each drawing takes of each arc the vertices that stand at
  // the zoom level, and of an arc outside the view only its chord (which cannot reach the view:
  // it lies in the arc's box), so a zoom or a pan costs the vertices in view, not the world's.
  var worlds = {};
  function worldOnce(name) {
    var topo = window[name];
    if (worlds[name] !== undefined) return worlds[name];
    if (!topo || !topo.arcs || !topo.objects || !topo.objects.land || !topo.objects.countries) {
      worlds[name] = null;
      return null;
    }
    var arcs = topo.arcs, tf = topo.transform, total = 0;
    for (var a = 0; a < arcs.length; a++) total += arcs[a].length;
    var xs = new Float64Array(total), ys = new Float64Array(total), level = new Float64Array(total);
    var start = new Int32Array(arcs.length + 1), box = new Float64Array(arcs.length * 4), at = 0;
    for (a = 0; a < arcs.length; a++) {
      start[a] = at;
      var qx = 0, qy = 0, x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (var k = 0; k < arcs[a].length; k++, at++) {
        var p = arcs[a][k];
        if (tf) {
          qx += p[0];
          qy += p[1];
        } else {
          qx = p[0];
          qy = p[1];
        }
        var lng = tf ? qx * tf.scale[0] + tf.translate[0] : qx;
        var lat = tf ? qy * tf.scale[1] + tf.translate[1] : qy;
        var x = xs[at] = mercatorX(lng), y = ys[at] = mercatorY(lat);
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
      box[4 * a] = x0; box[4 * a + 1] = y0; box[4 * a + 2] = x1; box[4 * a + 3] = y1;
    }
    start[arcs.length] = at;
    // Land: its rings as lists of arcs (~i: arc i backwards).
    var rings = [];
    function addPolygon(polygon) { polygon.forEach(function (ring) { rings.push(ring); }); }
    topo.objects.land.geometries.forEach(function (g) {
      if (g.type === 'Polygon') addPolygon(g.arcs);
      else if (g.type === 'MultiPolygon') g.arcs.forEach(addPolygon);
    });
    // Borders: the arcs that two different countries share.
    var owner = new Int32Array(arcs.length).fill(-1), border = new Uint8Array(arcs.length);
    topo.objects.countries.geometries.forEach(function (g, gi) {
      var polys = g.type === 'Polygon' ? [g.arcs] : g.type === 'MultiPolygon' ? g.arcs : [];
      polys.forEach(function (poly) {
        poly.forEach(function (ring) {
          ring.forEach(function (i) {
            var arc = i < 0 ? ~i : i;
            if (owner[arc] === -1) owner[arc] = gi;
            else if (owner[arc] !== gi) border[arc] = 1;
          });
        });
      });
    });
    var borders = [];
    for (a = 0; a < arcs.length; a++) if (border[a]) borders.push(a);
    // The levels of an arc are worked out when it is first drawn in view.
    var ready = new Uint8Array(arcs.length);
    function levelsOf(arc) {
      if (!ready[arc]) {
        level.set(lineLevels(xs.subarray(start[arc], start[arc + 1]), ys.subarray(start[arc], start[arc + 1])),
                  start[arc]);
        ready[arc] = 1;
      }
    }
    worlds[name] = { xs: xs, ys: ys, level: level, levelsOf: levelsOf, start: start, box: box,
                     rings: rings, borders: borders };
    return worlds[name];
  }

  var WorldLayer = L.Path.extend({
    options: { interactive: false, fill: true, weight: 1 },
    initialize: function (world, options) {
      L.setOptions(this, options);
      this.world_ = world;
    },
    _project: function () {
      var map = this._map;
      this.scale_ = map.options.crs.scale(map.getZoom());
      var o = map.getPixelOrigin();
      this._pxBounds = L.bounds(L.point(-o.x - 2, -o.y - 2),
                                L.point(this.scale_ - o.x + 2, this.scale_ - o.y + 2));
    },
    _update: function () {},
    _updatePath: function () {
      var r = this._renderer;
      if (!r._drawing || !this._map) return;
      var w = this.world_, ctx = r._ctx, scale = this.scale_, o = this._map.getPixelOrigin();
      var xs = w.xs, ys = w.ys, level = w.level, start = w.start, box = w.box;
      var tolerance = 0.7 / scale, rb = r._bounds;
      var vx0 = (rb.min.x - 2 + o.x) / scale, vy0 = (rb.min.y - 2 + o.y) / scale;
      var vx1 = (rb.max.x + 2 + o.x) / scale, vy1 = (rb.max.y + 2 + o.y) / scale;
      function seen(arc) {
        var b = 4 * arc;
        return !(box[b] > vx1 || box[b + 2] < vx0 || box[b + 1] > vy1 || box[b + 3] < vy0);
      }
      // Appends an arc (backwards for ~i); the first vertex only when `first`.
      function trace(i, first) {
        var arc = i < 0 ? ~i : i, a = start[arc], b = start[arc + 1] - 1;
        var from = i < 0 ? b : a, to = i < 0 ? a : b, step = i < 0 ? -1 : 1;
        if (first) ctx.moveTo(xs[from] * scale - o.x, ys[from] * scale - o.y);
        if (seen(arc)) {
          w.levelsOf(arc);
          for (var j = from + step; j !== to; j += step) {
            if (level[j] > tolerance) ctx.lineTo(xs[j] * scale - o.x, ys[j] * scale - o.y);
          }
        }
        ctx.lineTo(xs[to] * scale - o.x, ys[to] * scale - o.y);
      }
      ctx.save();
      ctx.beginPath();
      w.rings.forEach(function (ring) {
        for (var k = 0; k < ring.length; k++) trace(ring[k], k === 0);
        ctx.closePath();
      });
      ctx.globalAlpha = 1;
      ctx.fillStyle = '#f1eee4';
      ctx.fill('evenodd');
      ctx.lineWidth = 1;
      ctx.strokeStyle = '#7b97ad';
      ctx.lineJoin = ctx.lineCap = 'round';
      ctx.stroke();
      ctx.beginPath();
      w.borders.forEach(function (arc) { if (seen(arc)) trace(arc, true); });
      ctx.setLineDash([4, 3]);
      ctx.strokeStyle = '#b39db0';
      ctx.stroke();
      ctx.restore();
    },
    _containsPoint: function () { return false; },
    _empty: function () { return false; }
  });

  function addWorldBase(lmap, coarse) {
    var world = worldOnce(coarse ? 'GeolarkWorld110' : 'GeolarkWorld');
    if (!world) return;
    var pane = lmap.createPane('geolarkWorld');
    pane.style.zIndex = 150;  // the tile pane is 200
    pane.style.pointerEvents = 'none';
    pane.setAttribute('aria-hidden', 'true');
    lmap.getContainer().style.background = '#b8d3e8';  // the sea
    new WorldLayer(world, { pane: 'geolarkWorld', renderer: L.canvas({ pane: 'geolarkWorld', padding: 0.3 }) })
        .addTo(lmap);
  }

  // ---- the map ------------------------------------------------------------------------------
  var maps = [];

  function GMap2(container, options) {
    var self = this;
    this.container_ = container;
    this.loaded_ = false;
    this.overlays_ = [];
    this.mapTypes_ = (options && options.mapTypes) || G_DEFAULT_MAP_TYPES.slice();
    this.mapType_ = this.mapTypes_[0];
    this.lmap_ = L.map(container, {
      zoomControl: false, doubleClickZoom: false, scrollWheelZoom: false,
      maxZoom: MAX_ZOOM, fadeAnimation: false
    });
    addWorldBase(this.lmap_);
    this.typeLayers_ = this.mapTypes_.map(function (t) { return t.createLayer_(); });
    this.typeLayers_[0].addTo(this.lmap_);
    this.lmap_.on('baselayerchange', function (e) {
      var at = self.typeLayers_.indexOf(e.layer);
      if (at >= 0) {
        self.mapType_ = self.mapTypes_[at];
        GEvent.trigger(self, 'maptypechanged');
      }
    });
    this.lmap_.on('popupclose', function () { GEvent.trigger(self, 'infowindowclose'); });
    this.lmap_.on('popupopen', function () { GEvent.trigger(self, 'infowindowopen'); });
    this.lmap_.on('click', function (e) { GEvent.trigger(self, 'click', null, fromLeaflet(e.latlng)); });
    this.lmap_.on('moveend', function () { GEvent.trigger(self, 'moveend'); });
    this.lmap_.on('movestart', function () { GEvent.trigger(self, 'movestart'); });
    this.markers_ = [];
    this.tracks_ = [];
    this.describeTimer_ = null;
    this.initAccessibility_();
    maps.push(this);
  }
  GMap2.prototype = {
    constructor: GMap2,
    getContainer: function () { return this.container_; },
    getMapTypes: function () { return this.mapTypes_.slice(); },
    getCurrentMapType: function () { return this.mapType_; },
    setMapType: function (type) {
      var at = this.mapTypes_.indexOf(type);
      if (at < 0 || type === this.mapType_) return;
      this.lmap_.removeLayer(this.typeLayers_[this.mapTypes_.indexOf(this.mapType_)]);
      this.typeLayers_[at].addTo(this.lmap_);
      this.mapType_ = type;
    },
    addControl: function (control) {
      control.addTo_(this);
      control.map_ = this;
    },
    removeControl: function (control) { if (control.lc_) control.lc_.remove(); },
    isLoaded: function () { return this.loaded_; },
    setCenter: function (center, zoom) {
      var z = zoom == null ? (this.loaded_ ? this.lmap_.getZoom() : 0) : zoom;
      this.lmap_.setView(toLeaflet(center), z, { animate: false });
      if (!this.loaded_) {
        this.loaded_ = true;
        // Below the page's own controls in the corner.
        this.wholeControl_ = new WholeJourneyControl(this).addTo(this.lmap_);
        this.lmap_.fire('moveend');
        GEvent.trigger(this, 'load');
      }
    },
    getCenter: function () { return fromLeaflet(this.lmap_.getCenter()); },
    getZoom: function () { return this.lmap_.getZoom(); },
    setZoom: function (z) { this.lmap_.setZoom(z); },
    zoomIn: function () { this.lmap_.zoomIn(); },
    zoomOut: function () { this.lmap_.zoomOut(); },
    panTo: function (p) { this.lmap_.panTo(toLeaflet(p)); },
    getBounds: function () {
      var b = this.lmap_.getBounds();
      return new GLatLngBounds(fromLeaflet(b.getSouthWest()), fromLeaflet(b.getNorthEast()));
    },
    // The highest zoom level at which the bounds fit into the map box.
    getBoundsZoomLevel: function (bounds) {
      var crs = this.lmap_.options.crs;
      var sw = toLeaflet(bounds.getSouthWest()), ne = toLeaflet(bounds.getNorthEast());
      var size = this.lmap_.getSize();
      for (var z = MAX_ZOOM; z > 0; z--) {
        var a = crs.latLngToPoint(sw, z), b = crs.latLngToPoint(ne, z);
        if (Math.abs(b.x - a.x) <= size.x && Math.abs(a.y - b.y) <= size.y) return z;
      }
      return 0;
    },
    getSize: function () {
      var s = this.lmap_.getSize();
      return new GSize(s.x, s.y);
    },
    checkResize: function () { this.lmap_.invalidateSize(); },
    fromLatLngToContainerPixel: function (p) {
      var q = this.lmap_.latLngToContainerPoint(toLeaflet(p));
      return new GPoint(q.x, q.y);
    },
    fromContainerPixelToLatLng: function (p) {
      return fromLeaflet(this.lmap_.containerPointToLatLng(L.point(p.x, p.y)));
    },
    enableDoubleClickZoom: function () { this.lmap_.doubleClickZoom.enable(); },
    disableDoubleClickZoom: function () { this.lmap_.doubleClickZoom.disable(); },
    enableScrollWheelZoom: function () { this.lmap_.scrollWheelZoom.enable(); },
    disableScrollWheelZoom: function () { this.lmap_.scrollWheelZoom.disable(); },
    enableContinuousZoom: function () {},
    disableContinuousZoom: function () {},
    enableDragging: function () { this.lmap_.dragging.enable(); },
    disableDragging: function () { this.lmap_.dragging.disable(); },
    addOverlay: function (overlay) {
      overlay.addTo_(this);
      this.overlays_.push(overlay);
      if (overlay instanceof GMarker) this.markers_.push(overlay);
      if (overlay instanceof GPolyline) this.tracks_.push(overlay);
      this.describeSoon_();
    },
    removeOverlay: function (overlay) {
      [this.overlays_, this.markers_, this.tracks_].forEach(function (list) {
        var at = list.indexOf(overlay);
        if (at >= 0) list.splice(at, 1);
      });
      overlay.remove_();
      this.describeSoon_();
    },
    clearOverlays: function () {
      this.overlays_.splice(0).forEach(function (o) { o.remove_(); });
      this.markers_ = [];
      this.tracks_ = [];
      this.describeSoon_();
    },
    // The canvas that the map's lines are drawn on (made with the first line).
    trackRenderer_: function () {
      if (!this.trackRenderer__) this.trackRenderer__ = L.canvas({ padding: 0.5 });
      return this.trackRenderer__;
    },
    // After the lines were drawn: the canvas tells what it shows (for tests and tools).
    noteDrawn_: function () {
      var canvas = this.trackRenderer__ && this.trackRenderer__._container;
      if (!canvas) return;
      var drawn = 0;
      this.tracks_.forEach(function (t) { drawn += t.getDrawnCount_(); });
      canvas.classList.add('gmap-tracks');
      canvas.setAttribute('data-drawn-vertices', String(drawn));
      canvas.setAttribute('data-styles', this.tracks_.map(function (t) {
        return [t.style_.color, t.style_.weight, t.style_.opacity].join(' ');
      }).join(';'));
      canvas.setAttribute('aria-hidden', 'true');
    },
    // The bounds of the markers and the lines, or null when there are none.
    journeyBounds_: function () {
      var b = L.latLngBounds([]);
      this.markers_.forEach(function (m) { b.extend(m.latlng_); });
      this.tracks_.forEach(function (t) {
        var lats = t.lats_, lngs = t.lngs_;
        if (lats.length === 0) return;
        var s = Infinity, w = Infinity, n = -Infinity, e = -Infinity;
        for (var i = 0; i < lats.length; i++) {
          if (lats[i] < s) s = lats[i];
          if (lats[i] > n) n = lats[i];
          if (lngs[i] < w) w = lngs[i];
          if (lngs[i] > e) e = lngs[i];
        }
        b.extend([s, w]);
        b.extend([n, e]);
      });
      return b.isValid() ? b : null;
    },
    // Shows the whole journey: the track and every marker.
    showWholeJourney: function () {
      var b = this.journeyBounds_();
      if (!b) return;
      this.lmap_.closePopup();
      this.lmap_.fitBounds(b, { padding: L.point(24, 24), maxZoom: WHOLE_JOURNEY_MAX_ZOOM, animate: false });
    },
    openInfoWindowHtml: function (p, html) { this.openInfoWindowAt_(toLeaflet(p), html, [0, 0]); },
    // The window's tip at `anchor` pixels from the position (Leaflet's tip itself is 7 high).
    openInfoWindowAt_: function (latlng, html, anchor) {
      var popup = L.popup({
        offset: L.point(anchor[0], anchor[1] + 7), maxWidth: 400, minWidth: 60,
        autoPanPadding: L.point(10, 10), className: 'gmap-infowindow'
      }).setLatLng(latlng).setContent(html);
      this.lmap_.openPopup(popup);
    },
    closeInfoWindow: function () { this.lmap_.closePopup(); },
    unload_: function () {
      GEvent.clearListeners(this);
      this.lmap_.remove();
    }
  };

  // ---- the whole journey and what a screen reader is told ------------------------------------
  // Texts in the reader's language (English, or German when the browser's language is German).
  var TEXTS = {
    en: {
      whole: 'Whole journey', wholeKey: 'Home', map: 'Map of the journey',
      start: 'Start of the journey', end: 'End of the journey', photo: 'Photo {0} of {1}',
      at: 'at {0}', noTrack: 'The track is not shown.', track: 'Track of {0} km shown.',
      photos: '{0} photos.', onePhoto: '1 photo.', noPhotos: 'No photos.',
      journey: 'Journey from {0} to {1}.', keys: 'Press Home to show the whole journey.'
    },
    de: {
      whole: 'Ganze Reise', wholeKey: 'Pos1', map: 'Karte der Reise',
      start: 'Beginn der Reise', end: 'Ende der Reise', photo: 'Foto {0} von {1}',
      at: 'bei {0}', noTrack: 'Die Strecke wird nicht gezeigt.', track: 'Strecke von {0} km gezeigt.',
      photos: '{0} Fotos.', onePhoto: '1 Foto.', noPhotos: 'Keine Fotos.',
      journey: 'Reise von {0} bis {1}.', keys: 'Pos1 zeigt die ganze Reise.'
    }
  };
  var T = TEXTS[String(window.navigator.language || 'en').slice(0, 2).toLowerCase()] || TEXTS.en;
  function say(text) {
    var args = arguments;
    return text.replace(/\{(\d)\}/g, function (all, i) { return String(args[+i + 1]); });
  }
  var WHOLE_JOURNEY_MAX_ZOOM = 16;

  // A button below the zoom buttons that fits the view to the track and the markers; the Home
  // key does the same while the page has the focus.
  var WholeJourneyControl = L.Control.extend({
    options: { position: 'topleft' },
    initialize: function (map) { this.gmap_ = map; },
    onAdd: function () {
      var gmap = this.gmap_;
      var bar = L.DomUtil.create('div', 'leaflet-bar leaflet-control gmap-whole-journey');
      var button = L.DomUtil.create('a', '', bar);
      button.href = '#';
      button.innerHTML = '<span aria-hidden="true">&#x2922;</span>';
      button.title = T.whole + ' (' + T.wholeKey + ')';
      button.setAttribute('role', 'button');
      button.setAttribute('aria-label', T.whole);
      button.setAttribute('aria-keyshortcuts', 'Home');
      button.style.fontSize = '18px';
      L.DomEvent.disableClickPropagation(bar);
      L.DomEvent.on(button, 'click', function (e) {
        L.DomEvent.preventDefault(e);
        gmap.showWholeJourney();
      });
      return bar;
    }
  });
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'Home' || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey || e.defaultPrevented) return;
    var t = e.target, tag = t && t.tagName;
    if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || (t && t.isContentEditable)) return;
    if (maps.length === 0) return;
    maps[0].showWholeJourney();
    e.preventDefault();
  });

  var describedCount = 0;
  function hideVisually(el) {
    el.style.cssText = 'position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;' +
                       'overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap;';
  }
  function kilometres(lats, lngs) {
    var d = 0, r = Math.PI / 180;
    for (var i = 1; i < lats.length; i++) {
      var a = Math.sin((lats[i] - lats[i - 1]) * r / 2), b = Math.sin((lngs[i] - lngs[i - 1]) * r / 2);
      var h = a * a + Math.cos(lats[i - 1] * r) * Math.cos(lats[i] * r) * b * b;
      d += 2 * 6371.0088 * Math.asin(Math.min(1, Math.sqrt(h)));
    }
    return d;
  }
  function place(ll) { return ll.lat.toFixed(5) + ', ' + ll.lng.toFixed(5); }

  // The map box is a named region whose description tells the journey: its start and end (time
  // and place), its photos and its track; each marker is named for what it shows.
  GMap2.prototype.initAccessibility_ = function () {
    var box = this.container_;
    var text = document.createElement('div');
    text.id = 'gmap-description' + (describedCount++ ? '-' + describedCount : '');
    text.className = 'gmap-description';
    hideVisually(text);
    box.appendChild(text);
    box.setAttribute('role', 'region');
    box.setAttribute('aria-label', T.map);
    box.setAttribute('aria-describedby', text.id);
    this.description_ = text;
    // The overview map repeats the big one: not read out.
    var self = this;
    this.lmap_.whenReady(function () {
      var tiles = self.lmap_.getPane('tilePane');
      if (tiles) tiles.setAttribute('aria-hidden', 'true');
    });
  };
  GMap2.prototype.describeSoon_ = function () {
    var self = this;
    if (this.describeTimer_ !== null) return;
    this.describeTimer_ = window.setTimeout(function () {
      self.describeTimer_ = null;
      self.describe_();
    }, 0);
  };
  // What the page says of each marker when it is clicked (its information window), asked for
  // without opening a window.
  function infoTexts(markers) {
    var seen = new Map(), proto = GMarker.prototype, open = proto.openInfoWindowHtml;
    proto.openInfoWindowHtml = function (html) { seen.set(this, String(html)); };
    try {
      markers.forEach(function (m) {
        try { GEvent.trigger(m, 'click', m.getLatLng()); } catch (e) { /* the page's affair */ }
      });
    } finally {
      proto.openInfoWindowHtml = open;
    }
    return seen;
  }
  GMap2.prototype.describe_ = function () {
    var markers = this.markers_;
    var pins = markers.filter(function (m) { return /blue-pushpin/.test(m.icon_.image || ''); });
    var photos = markers.filter(function (m) { return /camera/.test(m.icon_.image || ''); });
    var html = infoTexts(markers);
    function when(m) {
      var h = html.get(m), found = h && /DateTime:\s*([^<]*)/.exec(h);
      return found ? found[1].trim() : '';
    }
    function name(m, label) {
      var t = when(m), full = label + (t ? ', ' + t : '') + ', ' + say(T.at, place(m.latlng_));
      var icon = m.lm_.getElement();
      if (icon) {
        icon.setAttribute('alt', full);
        icon.setAttribute('aria-label', full);
        icon.title = full;
      }
      m.lm_.options.alt = m.lm_.options.title = full;
      var shadow = m.lm_._shadow;
      if (shadow) shadow.setAttribute('aria-hidden', 'true');
    }
    var start = pins[0], end = pins.length > 1 ? pins[pins.length - 1] : null;
    if (start) name(start, T.start);
    if (end) name(end, T.end);
    photos.forEach(function (m, i) { name(m, say(T.photo, i + 1, photos.length)); });

    var parts = [];
    if (start) {
      var from = when(start), to = end ? when(end) : from;
      if (from) parts.push(say(T.journey, from, to));
      parts.push(T.start + ' ' + say(T.at, place(start.latlng_)) + '.');
      if (end) parts.push(T.end + ' ' + say(T.at, place(end.latlng_)) + '.');
    }
    parts.push(photos.length === 0 ? T.noPhotos : photos.length === 1 ? T.onePhoto : say(T.photos, photos.length));
    if (this.tracks_.length === 0) {
      parts.push(T.noTrack);
    } else {
      var km = 0;
      this.tracks_.forEach(function (t) { km += kilometres(t.lats_, t.lngs_); });
      parts.push(say(T.track, km.toFixed(km < 10 ? 2 : 1)));
    }
    parts.push(T.keys);
    this.description_.textContent = parts.join(' ');
  };

  // ---- documents and requests --------------------------------------------------------------
  // GXmlHttp.create gives a request that works as XMLHttpRequest does for the page (open, send,
  // readyState, status, onreadystatechange, responseText), but takes an asynchronous response
  // as bytes and reads them as text only when responseText is first asked for, in one go: a
  // track of 1M points (260 MB) arrives in a fraction of the time the browser takes to build its
  // text while loading. Requests are counted (created_, finished_): a page's own tests can wait
  // for them to end ('loadend' follows the page's readystatechange handler).
  function LayerRequest() {
    var self = this, x = this.xhr_ = new XMLHttpRequest();
    this.readyState = 0;
    this.status = 0;
    this.statusText = '';
    this.responseXML = null;
    this.onreadystatechange = null;
    this.text_ = null;
    x.onreadystatechange = function () {
      self.readyState = x.readyState;
      if (x.readyState >= 2) {
        self.status = x.status;
        self.statusText = x.statusText;
      }
      if (typeof self.onreadystatechange === 'function') self.onreadystatechange();
    };
  }
  LayerRequest.prototype = {
    constructor: LayerRequest,
    open: function (method, url, async, user, password) {
      var x = this.xhr_;
      x.open(method, url, async !== false, user, password);
      // A synchronous request cannot take bytes in a page: it keeps the browser's text.
      if (async !== false) x.responseType = 'arraybuffer';
      this.text_ = null;
    },
    send: function (body) { this.xhr_.send(body === undefined ? null : body); },
    abort: function () { this.xhr_.abort(); },
    setRequestHeader: function (name, value) { this.xhr_.setRequestHeader(name, value); },
    getResponseHeader: function (name) { return this.xhr_.getResponseHeader(name); },
    getAllResponseHeaders: function () { return this.xhr_.getAllResponseHeaders(); },
    overrideMimeType: function (type) { this.xhr_.overrideMimeType(type); },
    addEventListener: function (type, fn, options) { this.xhr_.addEventListener(type, fn, options); },
    removeEventListener: function (type, fn, options) { this.xhr_.removeEventListener(type, fn, options); },
    get responseText() {
      var x = this.xhr_;
      if (x.responseType !== 'arraybuffer') return x.responseText;
      if (this.text_ !== null) return this.text_;
      if (x.readyState !== 4 || !x.response) return '';
      // As the browser would: the charset the response names, else UTF-8.
      var type = x.getResponseHeader('Content-Type') || '', label = /charset=["']?([^;"'\s]+)/i.exec(type);
      var decoder;
      try {
        decoder = new TextDecoder(label ? label[1] : 'utf-8');
      } catch (e) {
        decoder = new TextDecoder('utf-8');
      }
      this.text_ = decoder.decode(new Uint8Array(x.response));
      return this.text_;
    },
    get response() { return this.xhr_.responseType === 'arraybuffer' ? this.responseText : this.xhr_.response; }
  };
  var GXmlHttp = {
    created_: 0,
    finished_: 0,
    create: function () {
      var request = new LayerRequest();
      GXmlHttp.created_++;
      request.addEventListener('loadend', function () { GXmlHttp.finished_++; });
      return request;
    }
  };
  // GXml.parse gives a light read-only document over the text: elements found by tag name, their
  // attributes and text. A track of 100k points is read in a fraction of the time a full DOM
  // takes to build. Comments, CDATA and processing instructions are skipped.
  var ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
  function decodeXml(text) {
    if (text.indexOf('&') < 0) return text;
    return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, function (all, e) {
      if (e.charAt(0) === '#') {
        var code = e.charAt(1) === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
        return String.fromCodePoint(code);
      }
      return ENTITIES[e] !== undefined ? ENTITIES[e] : all;
    });
  }
  // Whether the character code ends a tag name: a blank, ">" or "/".
  function isNameEndCode(c) {
    return c === 32 || c === 62 || c === 47 || c === 9 || c === 10 || c === 13;
  }
  function isBlankCode(c) { return c === 32 || c === 9 || c === 10 || c === 13; }
  // The element whose start tag begins at `at` (text[at] === '<'). Nothing is read until it is
  // asked for: the end of its start tag and its attributes on the first getAttribute, its end tag
  // on the first look inside. A track's points are thus found by a scan of the text for "<trkpt"
  // and each one's "lat" and "lon" read straight from its start tag.
  function XmlElement(src, at, name) {
    this.src_ = src;
    this.at_ = at;
    this.tagName = name;
  }
  // Kept on the element once looked up (most elements never need them).
  XmlElement.prototype.tagEnd_ = -1;  // offset after the start tag's ">"
  XmlElement.prototype.contentEnd_ = -1;  // offset of the end tag
  XmlElement.prototype.isRoot_ = false;
  // Reads the start tag: where it ends, and whether it closes itself.
  XmlElement.prototype.readTag_ = function () {
    var text = this.src_.text, n = text.length, i = this.at_ + 1 + this.tagName.length, q = 0;
    for (; i < n; i++) {
      var c = text.charCodeAt(i);
      if (q !== 0) { if (c === q) q = 0; } else if (c === 34 || c === 39) q = c; else if (c === 62) break;
    }
    this.tagEnd_ = Math.min(i + 1, n);
    if (text.charCodeAt(i - 1) === 47) this.contentEnd_ = this.tagEnd_;
  };
  XmlElement.prototype.tagEnd = function () {
    if (this.tagEnd_ < 0) this.readTag_();
    return this.tagEnd_;
  };
  // The raw value of an attribute, read from the start tag (null when it has none).
  XmlElement.prototype.rawAttribute_ = function (name) {
    var text = this.src_.text, n = text.length, i = this.at_ + 1 + this.tagName.length;
    var size = name.length;
    for (;;) {
      var c = text.charCodeAt(i);
      while (i < n && isBlankCode(c)) c = text.charCodeAt(++i);
      if (i >= n || c === 62 || c === 47) return null;  // > or />
      var nameStart = i;
      while (i < n && c !== 61 && c !== 62 && c !== 47 && !isBlankCode(c)) c = text.charCodeAt(++i);
      var match = i - nameStart === size && text.startsWith(name, nameStart);
      while (i < n && isBlankCode(c)) c = text.charCodeAt(++i);
      if (c !== 61) {  // a name without a value: not XML; go on after it
        if (i === nameStart) i++;
        continue;
      }
      c = text.charCodeAt(++i);
      while (i < n && isBlankCode(c)) c = text.charCodeAt(++i);
      if (c !== 34 && c !== 39) continue;  // a value without quotes: not XML
      var close = text.indexOf(c === 34 ? '"' : "'", i + 1);
      if (close < 0) return null;
      if (match) return text.slice(i + 1, close);
      i = close + 1;
    }
  };
  // The offset of the matching end tag (start tags of the same name nested inside are counted):
  // a walk over the positions of that name's start and end tags from this one on.
  XmlElement.prototype.contentEnd = function () {
    var tagEnd = this.tagEnd();
    if (this.contentEnd_ >= 0) return this.contentEnd_;
    var src = this.src_, text = src.text, tags = src.tags_(this.tagName);
    var starts = tags.starts, ends = tags.ends;
    var i = firstAtOrAfter(starts, tagEnd), j = firstAtOrAfter(ends, tagEnd), depth = 1;
    this.contentEnd_ = text.length;
    while (j < ends.length) {
      if (i < starts.length && starts[i] < ends[j]) {
        var gt = text.indexOf('>', starts[i++]);
        if (gt > 0 && text.charCodeAt(gt - 1) !== 47) depth++;  // not <name ... />
      } else if (--depth === 0) {
        this.contentEnd_ = ends[j];
        break;
      } else {
        j++;
      }
    }
    return this.contentEnd_;
  };
  // The first index of a sorted list whose value is at least `at`.
  function firstAtOrAfter(list, at) {
    var lo = 0, hi = list.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (list[mid] < at) lo = mid + 1; else hi = mid;
    }
    return lo;
  }
  Object.defineProperties(XmlElement.prototype, Object.getOwnPropertyDescriptors({
    getAttribute: function (name) {
      var raw = this.rawAttribute_(String(name));
      return raw === null ? null : decodeXml(raw);
    },
    hasAttribute: function (name) { return this.getAttribute(name) !== null; },
    // The elements of that name inside this one, in document order (a scan of the text).
    getElementsByTagName: function (name) {
      name = String(name);
      // After the root's end nothing but comments may follow: its inside reaches to the end.
      var src = this.src_, end = this.isRoot_ ? src.text.length : this.contentEnd();
      var starts = src.tags_(name).starts;
      var from = firstAtOrAfter(starts, this.tagEnd()), to = firstAtOrAfter(starts, end);
      var found = new Array(Math.max(to - from, 0));
      for (var k = from; k < to; k++) found[k - from] = new XmlElement(src, starts[k], name);
      found.item = function (i) { return found[i] || null; };
      return found;
    },
    get textContent() {
      return decodeXml(this.src_.text.slice(this.tagEnd(), this.contentEnd())
                           .replace(/<!\[CDATA\[([\s\S]*?)\]\]>/g, '$1')
                           .replace(/<!--[\s\S]*?-->/g, '').replace(/<[^>]*>/g, ''));
    },
    get nodeValue() { return null; },
    get nodeName() { return this.tagName; },
    get nodeType() { return 1; }
  }));
  // The text of a document, and where the tags of each name asked for stand.
  function XmlSource(text) {
    this.text = text;
    this.tags__ = Object.create(null);
  }
  // The offsets of the start tags and of the end tags of a name, in order: found by one pass of
  // a regular expression over the text that also takes in comments and CDATA sections whole, so
  // that what they hold is never taken for a tag; tags that only begin alike ("<trkpt" for
  // "<trk") are passed over. Kept for the next question.
  XmlSource.prototype.tags_ = function (name) {
    var known = this.tags__[name];
    if (known) return known;
    var re = new RegExp('<!--[\\s\\S]*?(?:-->|$)|<!\\[CDATA\\[[\\s\\S]*?(?:\\]\\]>|$)|<(/?)' +
                        name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '(?=[\\s/>])', 'g');
    var text = this.text, size = name.length, starts = new Int32Array(256), ends = new Int32Array(16);
    var n = 0, k = 0;
    // test() rather than exec(): no match object per tag; a match ends with the name of a tag,
    // or with the ">" of a comment or CDATA section (or the end of the text).
    while (re.test(text)) {
      var end = re.lastIndex;
      if (end === text.length || text.charCodeAt(end - 1) === 62) continue;
      if (text.charCodeAt(end - size - 1) === 60) {  // <name
        if (n === starts.length) starts = grown(starts);
        starts[n++] = end - size - 1;
      } else {  // </name
        if (k === ends.length) ends = grown(ends);
        ends[k++] = end - size - 2;
      }
    }
    return (this.tags__[name] = { starts: starts.subarray(0, n), ends: ends.subarray(0, k) });
  };
  function grown(list) {
    var bigger = new Int32Array(list.length * 2);
    bigger.set(list);
    return bigger;
  }
  function XmlDocument(text) {
    this.nodeType = 9;
    var src = new XmlSource(text);
    // The root: the first element after the declaration, comments and the document type.
    var at = 0, root = null;
    for (;;) {
      at = text.indexOf('<', at);
      if (at < 0) break;
      if (text.startsWith('<!--', at)) {
        at = text.indexOf('-->', at + 4);
        if (at < 0) break;
      } else if (text.startsWith('<?', at) || text.startsWith('<!', at)) {
        at = text.indexOf('>', at + 2);
        if (at < 0) break;
      } else {
        var m = /^<([A-Za-z_][^\s\/>]*)/.exec(text.slice(at, at + 256));
        if (m) root = new XmlElement(src, at, m[1]);
        break;
      }
    }
    this.documentElement = root || new XmlElement(new XmlSource('<parsererror/>'), 0, 'parsererror');
    this.documentElement.isRoot_ = true;
  }
  XmlDocument.prototype.getElementsByTagName = function (name) {
    var root = this.documentElement;
    var list = root.getElementsByTagName(name);
    if (root.tagName === name) list.unshift(root);
    return list;
  };
  var GXml = {
    parse: function (text) { return new XmlDocument(String(text || '')); },
    value: function (node) { return node ? node.textContent : ''; }
  };
  function GDownloadUrl(url, done) {
    var request = new XMLHttpRequest();
    request.open('GET', url, true);
    request.onreadystatechange = function () {
      if (request.readyState === 4) done(request.responseText, request.status);
    };
    request.send(null);
  }
  var GLog = { write: function (text) { window.console.log(text); } };

  function GUnload() {
    maps.splice(0).forEach(function (m) { m.unload_(); });
  }

  var names = {
    GMap2: GMap2, GLatLng: GLatLng, GLatLngBounds: GLatLngBounds, GPoint: GPoint, GSize: GSize,
    GIcon: GIcon, GMarker: GMarker, GPolyline: GPolyline, GMapType: GMapType,
    GLargeMapControl: GLargeMapControl, GSmallMapControl: GSmallMapControl,
    GSmallZoomControl: GSmallZoomControl, GMapTypeControl: GMapTypeControl,
    GScaleControl: GScaleControl, GOverviewMapControl: GOverviewMapControl, GEvent: GEvent,
    GXmlHttp: GXmlHttp, GXml: GXml, GDownloadUrl: GDownloadUrl, GLog: GLog, GUnload: GUnload,
    GBrowserIsCompatible: function () { return true; },
    G_DEFAULT_ICON: G_DEFAULT_ICON, G_NORMAL_MAP: G_NORMAL_MAP, G_PHYSICAL_MAP: G_PHYSICAL_MAP,
    G_DEFAULT_MAP_TYPES: G_DEFAULT_MAP_TYPES
  };
  Object.keys(names).forEach(function (k) { window[k] = names[k]; });
  // The layer's own pieces, for its tests.
  window.GeolarkLayer_ = { lineLevels: lineLevels, mercatorX: mercatorX, mercatorY: mercatorY };
})(window, document);
