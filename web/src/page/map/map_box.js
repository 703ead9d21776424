// The map's box among the page around it.

// Leaflet measures its box when told (invalidateSize) and on the
// window's resize only; the box also changes with the page around it (the
// profile's box goes for a card without tracks, the bar wraps), and a size
// left stale puts the map's centre off its box's middle and leaves the
// canvases short of its edges. Told at each change, keeping the centre; a
// box hidden (no size) is left alone.
export function measureOnResize(map, el) {
  new ResizeObserver(() => {
    if (el.clientWidth > 0 && el.clientHeight > 0)
      map.invalidateSize();
  }).observe(el);
}

// The box scrolled into view where part of it is off the screen (on a
// phone the list is below the map).
export function bringIntoView(el) {
  const box = el.getBoundingClientRect();
  if (box.top < 0 || box.bottom > window.innerHeight)
    el.scrollIntoView({ block: box.height > window.innerHeight ? 'start' : 'nearest' });
}
