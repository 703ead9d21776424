// What the page offers a sailor on board, around the card it shows: the
// units chosen once and kept, night mode, notices (a new version, tiles
// that failed, the page kept for use offline), the statistics of the
// tracks, a phone's folds (the legend and the waypoint list folded, the
// map brought into view), and a highlight while a file is dragged over the
// page. main.js calls `onboard` once and `shown` for each card.
import { loadUnits, saveUnits } from './units.js';
import { setupNight } from './night.js';
import { keepOffline } from './offline.js';
import { showStats } from './summary.js';
import { legend } from './depth_colours.js';

const $ = (id) => document.getElementById(id);
const phone = window.matchMedia('(max-width: 760px)');

export function onboard({ cardOpen, redraw }) {
  let units = loadUnits();
  let shown = null; // { card, map, profile }
  const selects = { depth: $('unit-depth'), distance: $('unit-distance'), temp: $('unit-temp') };

  function notice(kind, text, button = null) {
    let el = document.querySelector(`#notices [data-notice=${kind}]`);
    if (!el) {
      el = document.createElement('p');
      el.dataset.notice = kind;
      $('notices').append(el);
    }
    el.replaceChildren(text);
    if (button) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = button.label;
      b.addEventListener('click', button.action);
      el.append(' ', b);
    }
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.setAttribute('aria-label', 'Dismiss');
    close.textContent = '×';
    close.addEventListener('click', () => el.remove());
    el.append(' ', close);
  }

  function applyUnits() {
    if (!shown)
      return;
    shown.map.setUnits(units);
    shown.profile.setUnits(units);
    showStats($('stats'), shown.card, units);
    legend($('legend'), units);
  }

  for (const [k, sel] of Object.entries(selects)) {
    sel.value = units[k];
    sel.addEventListener('change', () => {
      units = { ...units, [k]: sel.value };
      saveUnits(units);
      applyUnits();
    });
  }
  setupNight($('night'), () => {
    shown?.profile.redraw();
    shown?.map.restyle();
  });

  keepOffline({
    notice,
    cardOpen,
    kept: () => ($('kept').textContent = 'This page is kept on this device: it opens and converts files with no network.'),
  });

  // A file dragged over the page: the page lights up where it may drop.
  let depth = 0;
  document.addEventListener('dragenter', (e) => {
    if ([...(e.dataTransfer?.types ?? [])].includes('Files')) {
      depth++;
      document.body.classList.add('dragging');
    }
  });
  document.addEventListener('dragleave', () => {
    depth = Math.max(0, depth - 1);
    if (depth === 0)
      document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', () => {
    depth = 0;
    document.body.classList.remove('dragging');
  });

  return {
    get units() {
      return units;
    },
    tilesFailed() {
      notice('tiles', navigator.onLine
        ? 'Map tiles could not be loaded: the tile servers did not answer. The map shows Natural Earth\'s coast instead.'
        : 'Map tiles could not be loaded: there is no network. The map shows Natural Earth\'s coast instead.');
    },
    shown(card, map, profile) {
      shown = { card, map, profile };
      // For scripts that check the page: the profile, and its marks.
      if (window.brine)
        window.brine.profile = profile;
      applyUnits();
      // A phone: the legend and the list of waypoints folded, the map in
      // view (it starts right under the bar: the page is scrolled to it
      // only where it was scrolled away).
      $('legend-box').open = !phone.matches;
      $('waypoints-box').open = !phone.matches;
      const top = $('map-box').getBoundingClientRect().top;
      if (phone.matches && (top < 0 || top > window.innerHeight / 5))
        $('map-box').scrollIntoView({ block: 'start' });
      redraw?.();
    },
    // A popup on a phone folds the legend, which would cover it.
    popupOpened() {
      if (phone.matches)
        $('legend-box').open = false;
    },
  };
}
