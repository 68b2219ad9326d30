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
  function decodePolyline(text) {
    var points = [], at = 0, lat = 0, lng = 0;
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
      points.push(new GLatLng(lat * 1e-5, lng * 1e-5));
    }
    return points;
  }

  function GPolyline(points, color, weight, opacity) {
    this.points_ = (points || []).slice();
    this.lp_ = L.polyline(this.points_.map(toLeaflet), {
      color: color || '#0000ff',
      weight: weight == null ? 5 : weight,
      opacity: opacity == null ? 0.45 : opacity,
      interactive: false,
      className: 'gmap-polyline'
    });
    this.map_ = null;
  }
  GPolyline.fromEncoded = function (o) {
    return new GPolyline(decodePolyline(o.points || ''), o.color, o.weight, o.opacity);
  };
  GPolyline.prototype = {
    constructor: GPolyline,
    getVertexCount: function () { return this.points_.length; },
    getVertex: function (i) { return this.points_[i]; },
    getBounds: function () {
      var b = new GLatLngBounds();
      this.points_.forEach(function (p) { b.extend(p); });
      return b;
    },
    addTo_: function (map) {
      this.map_ = map;
      this.lp_.addTo(map.lmap_);
    },
    remove_: function () {
      this.lp_.remove();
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
  var worldShapes = {};
  function worldShapesOnce(name) {
    var topo = window[name], tj = window.topojson;
    if (worldShapes[name] || !topo || !tj || !topo.objects) return worldShapes[name];
    worldShapes[name] = {
      land: tj.feature(topo, topo.objects.land),
      borders: tj.mesh(topo, topo.objects.countries, function (a, b) { return a !== b; })
    };
    return worldShapes[name];
  }
  function addWorldBase(lmap, coarse) {
    var shapes = worldShapesOnce(coarse ? 'GeolarkWorld110' : 'GeolarkWorld');
    if (!shapes) return;
    var pane = lmap.createPane('geolarkWorld');
    pane.style.zIndex = 150;  // the tile pane is 200
    pane.style.pointerEvents = 'none';
    lmap.getContainer().style.background = '#b8d3e8';  // the sea
    var renderer = L.canvas({ pane: 'geolarkWorld', padding: 0.3 });
    var common = { pane: 'geolarkWorld', renderer: renderer, interactive: false };
    L.geoJSON(shapes.land, L.extend({
      style: { color: '#7b97ad', weight: 1, fillColor: '#f1eee4', fillOpacity: 1 }
    }, common)).addTo(lmap);
    L.geoJSON(shapes.borders, L.extend({
      style: { color: '#b39db0', weight: 1, dashArray: '4 3', fill: false }
    }, common)).addTo(lmap);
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
    },
    removeOverlay: function (overlay) {
      var at = this.overlays_.indexOf(overlay);
      if (at >= 0) this.overlays_.splice(at, 1);
      overlay.remove_();
    },
    clearOverlays: function () {
      this.overlays_.splice(0).forEach(function (o) { o.remove_(); });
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

  // ---- documents and requests --------------------------------------------------------------
  // Requests made through GXmlHttp are counted (created_, finished_): a page's own tests can wait
  // for them to end. 'loadend' follows the page's readystatechange handler.
  var GXmlHttp = {
    created_: 0,
    finished_: 0,
    create: function () {
      var request = new XMLHttpRequest();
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
  function isNameEnd(c) {
    return c === ' ' || c === '>' || c === '/' || c === '\t' || c === '\n' || c === '\r';
  }
  // The element whose start tag begins at `at` (text[at] === '<'), up to its end tag.
  function XmlElement(src, at, name) {
    var text = src.text;
    this.src_ = src;
    this.tagName = this.nodeName = name;
    this.nodeType = 1;
    var q = null, i = at + 1;
    for (; i < text.length; i++) {
      var c = text.charAt(i);
      if (q) { if (c === q) q = null; } else if (c === '"' || c === "'") q = c; else if (c === '>') break;
    }
    this.tagEnd_ = i + 1;
    this.tag_ = text.slice(at, i + 1);
    this.attrs_ = null;
    this.contentEnd_ = text.charAt(i - 1) === '/' ? this.tagEnd_ : -1;  // -1: not looked up yet
  }
  // The offset of the matching end tag (start tags of the same name nested inside are counted).
  XmlElement.prototype.contentEnd = function () {
    if (this.contentEnd_ >= 0) return this.contentEnd_;
    var text = this.src_.text, name = this.tagName;
    var depth = 1, pos = this.tagEnd_, close = '</' + name, open = '<' + name;
    this.contentEnd_ = text.length;
    while (depth > 0) {
      var next = text.indexOf(close, pos);
      while (next >= 0 && !isNameEnd(text.charAt(next + close.length))) {
        next = text.indexOf(close, next + 1);
      }
      if (next < 0) break;
      var inner = text.indexOf(open, pos);
      while (inner >= 0 && inner < next) {
        if (isNameEnd(text.charAt(inner + open.length))) {
          var gt = text.indexOf('>', inner);
          if (gt > 0 && text.charAt(gt - 1) !== '/') depth++;
        }
        inner = text.indexOf(open, inner + 1);
      }
      depth--;
      pos = next + close.length;
      if (depth === 0) this.contentEnd_ = next;
    }
    return this.contentEnd_;
  };
  Object.defineProperties(XmlElement.prototype, Object.getOwnPropertyDescriptors({
    getAttribute: function (name) {
      if (!this.attrs_) {
        this.attrs_ = {};
        var re = /\s([^\s=\/>]+)\s*=\s*("([^"]*)"|'([^']*)')/g, m;
        while ((m = re.exec(this.tag_))) {
          this.attrs_[m[1]] = decodeXml(m[3] !== undefined ? m[3] : m[4]);
        }
      }
      return Object.prototype.hasOwnProperty.call(this.attrs_, name) ? this.attrs_[name] : null;
    },
    hasAttribute: function (name) { return this.getAttribute(name) !== null; },
    getElementsByTagName: function (name) {
      var found = [], src = this.src_, text = src.text, open = '<' + name, end = this.contentEnd();
      var pos = this.tagEnd_;
      while (pos < end) {
        var at = text.indexOf(open, pos);
        if (at < 0 || at >= end) break;
        if (!isNameEnd(text.charAt(at + open.length))) { pos = at + 1; continue; }
        if (skipped(src, at)) { pos = at + 1; continue; }
        found.push(new XmlElement(src, at, name));
        pos = at + open.length;
      }
      found.item = function (i) { return found[i] || null; };
      return found;
    },
    get textContent() {
      return decodeXml(this.src_.text.slice(this.tagEnd_, this.contentEnd())
                           .replace(/<!\[CDATA\[([\s\S]*?)\]\]>/g, '$1')
                           .replace(/<!--[\s\S]*?-->/g, '').replace(/<[^>]*>/g, ''));
    },
    get nodeValue() { return null; }
  }));
  // The text with its comments and CDATA sections (start and end offsets, in order).
  function XmlSource(text) {
    this.text = text;
    this.skips = [];
    var re = /<!--[\s\S]*?(-->|$)|<!\[CDATA\[[\s\S]*?(\]\]>|$)/g, m;
    if (text.indexOf('<!') >= 0) {
      while ((m = re.exec(text)) && m[0].length > 0) this.skips.push([m.index, m.index + m[0].length]);
    }
  }
  // Whether the offset `at` lies inside a comment or a CDATA section.
  function skipped(src, at) {
    var s = src.skips, lo = 0, hi = s.length - 1;
    while (lo <= hi) {
      var mid = (lo + hi) >> 1;
      if (at < s[mid][0]) hi = mid - 1;
      else if (at >= s[mid][1]) lo = mid + 1;
      else return true;
    }
    return false;
  }
  function XmlDocument(text) {
    this.nodeType = 9;
    var src = new XmlSource(text);
    var re = /<([A-Za-z_][^\s\/>]*)/g, m;
    while ((m = re.exec(text)) && skipped(src, m.index)) { /* prolog comments */ }
    this.documentElement = m ? new XmlElement(src, m.index, m[1])
                             : new XmlElement(new XmlSource('<parsererror/>'), 0, 'parsererror');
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
})(window, document);
