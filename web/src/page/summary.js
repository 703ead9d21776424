// The summary of a card: what it holds, counted; its time span; the
// records the reader cut or skipped, in its words; its log in a panel that
// opens on demand; the figures of each track and of the card in the chosen
// units; and the waypoints as a list, folded on a phone and searched by
// name, that opens each one's popup on the map. The texts come from
// summary_text.js.
import { countsOf, spanText, damageHeadline, damageItem, damageMore, logLeftOutText } from './summary_text.js';
import { cardStats } from './stats.js';
import { lengthText, depthText, tempText, durationText, localText } from './units.js';

// `el`'s children made anew from the items, each made by `make`: appended
// one by one (a card's lists can hold hundreds of thousands of items, more
// than a call's arguments may be).
function fill(el, items, make) {
  const f = document.createDocumentFragment();
  items.forEach((item, i) => f.append(make(item, i)));
  el.replaceChildren(f);
}

// The waypoints the list shows at most: the search finds among all.
export const LISTED = 1000;

export function showSummary(els, card, openWaypoint) {
  const counts = document.createDocumentFragment();
  for (const [k, v] of countsOf(card)) {
    const dt = document.createElement('dt');
    dt.textContent = k;
    const dd = document.createElement('dd');
    dd.textContent = v.toLocaleString('en');
    dd.dataset.count = k.toLowerCase().replace(' ', '-');
    counts.append(dt, dd);
  }
  els.counts.replaceChildren(counts);
  // The documents' UTC times, and the same in the browser's time zone.
  const local = card.first && localText(card.first)
    ? ` (your time: ${localText(card.first)}${card.first === card.last ? '' : ` to ${localText(card.last)}`})` : '';
  els.span.textContent = `${spanText(card)}${local}`;

  const damageTotal = card.damageCount ?? card.damage.length;
  els.damage.hidden = damageTotal === 0;
  if (damageTotal) {
    els.damage.querySelector('p').textContent = damageHeadline(card.damage, damageTotal);
    const more = damageMore(card.damage.length, damageTotal);
    fill(els.damage.querySelector('ul'), more ? card.damage.concat([null]) : card.damage, (l) => {
      const li = document.createElement('li');
      li.textContent = l === null ? more : damageItem(l);
      return li;
    });
  }

  els.log.textContent = card.summary ? `${card.summary.join('\n')}\n${card.log}` : card.log;
  if (els.logMore) {
    els.logMore.hidden = !(card.logLeftOut > 0);
    els.logMore.querySelector('span').textContent = logLeftOutText(card.logLeftOut ?? 0, card.logLines ?? 0);
  }

  // The waypoints are columns (places.js): a name is read where it is
  // listed or searched.
  const listItem = (name, i) => {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = name || '(no name)';
    b.addEventListener('click', () => openWaypoint(i));
    li.append(b);
    return li;
  };
  const all = card.data.waypoints;
  // The list: every waypoint of a card of up to LISTED, else the first
  // LISTED of those whose names hold the text searched for.
  const list = (text) => {
    const want = text.trim().toLowerCase();
    const found = [];
    let matches = 0;
    for (let i = 0; i < all.length; i++) {
      if (want !== '' && !(all.name(i) || '(no name)').toLowerCase().includes(want))
        continue;
      matches++;
      if (found.length < LISTED)
        found.push(i);
    }
    fill(els.waypoints, found, (i) => listItem(all.name(i), i));
    if (matches > found.length) {
      const li = document.createElement('li');
      li.className = 'more';
      li.textContent = `… and ${(matches - found.length).toLocaleString('en')} more: find them by name.`;
      els.waypoints.append(li);
    }
  };
  els.waypointsBox.hidden = all.length === 0;
  if (els.waypointsCount)
    els.waypointsCount.textContent = `(${all.length.toLocaleString('en')})`;
  if (all.length > LISTED) {
    list('');
    if (els.search) {
      els.search.value = '';
      els.search.oninput = () => list(els.search.value);
    }
    return;
  }
  fill(els.waypoints, Array.from({ length: all.length }, (_, i) => i), (i) => listItem(all.name(i), i));
  if (els.search) {
    els.search.value = '';
    els.search.oninput = () => filterWaypoints(els.waypoints, els.search.value);
  }
}

// Only the waypoints whose names hold the text, in any case.
export function filterWaypoints(list, text) {
  const want = text.trim().toLowerCase();
  for (const li of list.children)
    li.hidden = want !== '' && !li.textContent.toLowerCase().includes(want);
}

// The figures of each track and of the whole card: points, length (nm and
// km), depth least / mean / greatest, water temperature range, and the
// time span where the card has times (an ADM file's track points; the
// waypoints of an archive, whose track points carry none).
// Figures once a card (they walk every point, and units change often).
const figures = new WeakMap();

export function showStats(el, card, units) {
  if (!figures.has(card))
    figures.set(card, cardStats(card.arrays, card.data.tracks));
  const { tracks: each, card: all } = figures.get(card);
  const span = card.first && card.last ? `${card.first} to ${card.last}${card.first === card.last ? '' : ` (${durationText(card.first, card.last)})`}` : 'no times';
  const depth = (x) => (x ? `${depthText(units, x.min)} / ${depthText(units, x.mean)} / ${depthText(units, x.max)}` : 'none');
  const temp = (x) => (x ? (x.min === x.max ? tempText(units, x.min) : `${tempText(units, x.min)} to ${tempText(units, x.max)}`) : 'none');
  const rows = card.data.tracks.map((t, i) => [t.name || `Track ${i + 1}`, each[i], card.pointTimes ? span : 'no times']);
  // One track whose points carry the card's times is the whole card.
  if (card.data.tracks.length !== 1 || !card.pointTimes)
    rows.push(['Whole card', all, span]);
  const table = document.createElement('table');
  table.id = 'stats-table';
  const head = table.createTHead().insertRow();
  for (const h of ['Track', 'Points', 'Length', 'Depth least / mean / greatest', 'Water temperature', 'Time'])
    head.append(Object.assign(document.createElement('th'), { textContent: h, scope: 'col' }));
  const body = table.createTBody();
  rows.forEach(([name, st, time], k) => {
    const r = body.insertRow();
    r.dataset.row = k < card.data.tracks.length ? String(k) : 'card';
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = name;
    r.append(th);
    for (const [key, v] of [['points', st.points.toLocaleString('en')], ['length', lengthText(units, st.length)],
      ['depth', depth(st.depth)], ['temp', temp(st.temp)], ['time', time]]) {
      const td = r.insertCell();
      td.dataset.stat = key;
      td.textContent = v;
    }
  });
  el.replaceChildren(table);
  el.hidden = card.data.tracks.length === 0;
}
