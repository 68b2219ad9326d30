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
  var GXml = {
    parse: function (text) { return new DOMParser().parseFromString(text || '', 'text/xml'); },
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
