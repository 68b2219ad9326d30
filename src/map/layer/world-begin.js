// The world map of Natural Earth (1:50m) as TopoJSON, from world-atlas: land and countries.
window.GeolarkWorld =
