// The page by keyboard. The map's waypoints are buttons named after the
// waypoint (Enter or Space opens its popup); its other shapes (the routes'
// lines, the profile's mark) are drawn for the eye and are no tab stops,
// though Leaflet's tooltips make every shape that has one focusable.
// Escape closes whichever popup is open, wherever the focus is: a
// waypoint's popup (the focus goes back to what opened it: the shape, or
// the button in the list), else the settings' panel or the legend where
// they lie over the map (a phone).
import { phone } from './layout.js';

const $ = (id) => document.getElementById(id);

export function mapKeyboard(map) {
  map.on('layeradd', ({ layer }) => {
    const el = typeof layer.getElement === 'function' && layer.getElement();
    // Paths only (markers of Leaflet's own, controls: left as they are).
    if (!el || !(el instanceof SVGElement))
      return;
    if (!layer.getPopup()) {
      el.setAttribute('tabindex', '-1');
      el.setAttribute('aria-hidden', 'true');
      return;
    }
    const name = layer.getTooltip()?.getContent();
    el.setAttribute('tabindex', '0');
    el.setAttribute('role', 'button');
    el.setAttribute('aria-label', typeof name === 'string' && name ? `Waypoint ${name}` : 'Waypoint');
    if (!el.dataset.keys) {
      el.dataset.keys = 'on';
      el.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          e.stopPropagation();
          layer.openPopup();
        }
      });
    }
  });
  // The popup open, and what had the focus when it opened, to give it
  // back on Escape.
  let popup = null;
  let opener = null;
  map.on('popupopen', (e) => {
    popup = e.popup;
    const a = document.activeElement;
    opener = a && a !== document.body ? a : null;
  });
  map.on('popupclose', (e) => {
    if (popup === e.popup)
      popup = null;
  });

  return {
    // Escape: the open popup, if any, is closed; true when one was.
    closePopup() {
      if (!popup)
        return false;
      const a = document.activeElement;
      const lost = !a || a === document.body || Boolean(a.closest('.leaflet-popup'));
      map.closePopup();
      if (opener?.isConnected && lost)
        opener.focus();
      return true;
    },
  };
}

// Escape closes the innermost popup open: `popups` is asked first (the
// map's), then the settings' panel and the legend where they float over
// the page (on a phone, with a card).
export function escapeCloses(popups) {
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.defaultPrevented)
      return;
    if (popups().some((p) => p.closePopup()))
      return;
    const floating = phone.matches && document.body.classList.contains('carded');
    for (const id of floating ? ['settings-box', 'legend-box'] : []) {
      const d = $(id);
      if (d.open) {
        d.open = false;
        d.querySelector('summary').focus();
        return;
      }
    }
  });
}
