// The summary of a card: what it holds, counted; its time span; the
// records the reader cut or skipped, in its words; its log in a panel that
// opens on demand; and the waypoints as a list that opens each one's popup
// on the map. The texts come from summary_text.js.
import { countsOf, spanText, damageHeadline, damageItem } from './summary_text.js';

export function showSummary(els, card, openWaypoint) {
  els.counts.replaceChildren(...countsOf(card).flatMap(([k, v]) => {
    const dt = document.createElement('dt');
    dt.textContent = k;
    const dd = document.createElement('dd');
    dd.textContent = v.toLocaleString('en');
    dd.dataset.count = k.toLowerCase().replace(' ', '-');
    return [dt, dd];
  }));
  els.span.textContent = spanText(card);

  els.damage.hidden = card.damage.length === 0;
  if (card.damage.length) {
    els.damage.querySelector('p').textContent = damageHeadline(card.damage);
    els.damage.querySelector('ul').replaceChildren(...card.damage.map((l) => {
      const li = document.createElement('li');
      li.textContent = damageItem(l);
      return li;
    }));
  }

  els.log.textContent = card.summary ? `${card.summary.join('\n')}\n${card.log}` : card.log;

  els.waypoints.replaceChildren(...card.data.waypoints.map((w, i) => {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = w.name || '(no name)';
    b.addEventListener('click', () => openWaypoint(i));
    li.append(b);
    return li;
  }));
  els.waypointsBox.hidden = card.data.waypoints.length === 0;
}
