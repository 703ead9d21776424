// The summary of a card: what it holds, counted; its time span; the
// records the reader cut or skipped, in words; the program's own log in a
// panel that opens on demand; the figures of each track and of the card in
// the chosen units; and the waypoints as a list, folded on a phone and
// searched by name, that opens each one's popup on the map.
import { cardStats } from './stats.js';
import { lengthText, depthText, tempText, durationText, localText } from './units.js';

// Log lines of the programs that say a record was cut short or left out.
const DAMAGE = /cut from|skipped|truncated|ends before|beyond the end|left out|not used|none written/;

function plural(n, one, many = `${one}s`) {
  return `${n.toLocaleString('en')} ${n === 1 ? one : many}`;
}

export function damageLines(log) {
  return log.split('\n').filter((l) => DAMAGE.test(l));
}

export function showSummary(els, card, openWaypoint) {
  const d = card.data;
  const points = d.tracks.reduce((n, t) => n + t.points, 0);
  const facts = [
    ['Waypoints', d.waypoints.length],
    ['Routes', d.routes.length],
    ['Tracks', d.tracks.length],
    ['Track points', points],
  ];
  if (card.kind === 'adm')
    facts.splice(0, 2);
  els.counts.replaceChildren(...facts.flatMap(([k, v]) => {
    const dt = document.createElement('dt');
    dt.textContent = k;
    const dd = document.createElement('dd');
    dd.textContent = v.toLocaleString('en');
    dd.dataset.count = k.toLowerCase().replace(' ', '-');
    return [dt, dd];
  }));
  const local = card.first && localText(card.first)
    ? ` (your time: ${localText(card.first)}${card.first === card.last ? '' : ` to ${localText(card.last)}`})` : '';
  els.span.textContent = card.first
    ? (card.first === card.last ? `Time: ${card.first}${local}` : `From ${card.first} to ${card.last}${local}`)
    : (card.kind === 'adm' ? 'The track points carry no time.' : 'No waypoint carries a time (track points on this card have none).');

  const damage = damageLines(card.log);
  els.damage.hidden = damage.length === 0;
  if (damage.length) {
    els.damage.querySelector('p').textContent =
      `The card is damaged: the reader cut or skipped ${plural(damage.length, 'record')} and shows what was left. In its words:`;
    const ul = els.damage.querySelector('ul');
    ul.replaceChildren(...damage.map((l) => {
      const li = document.createElement('li');
      li.textContent = l.replace(/^# /, '');
      return li;
    }));
  }

  const logText = card.summary ? `${card.summary.join('\n')}\n${card.log}` : card.log;
  els.log.textContent = logText;

  els.waypoints.replaceChildren(...d.waypoints.map((w, i) => {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = w.name || '(no name)';
    b.addEventListener('click', () => openWaypoint(i));
    li.append(b);
    return li;
  }));
  els.waypointsBox.hidden = d.waypoints.length === 0;
  if (els.waypointsCount)
    els.waypointsCount.textContent = `(${d.waypoints.length.toLocaleString('en')})`;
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
export function showStats(el, card, units) {
  const { tracks: each, card: all } = cardStats(card.arrays, card.data.tracks);
  const span = card.first && card.last ? `${card.first} to ${card.last}${card.first === card.last ? '' : ` (${durationText(card.first, card.last)})`}` : 'no times';
  const depth = (x) => (x ? `${depthText(units, x.min)} / ${depthText(units, x.mean)} / ${depthText(units, x.max)}` : 'none');
  const temp = (x) => (x ? (x.min === x.max ? tempText(units, x.min) : `${tempText(units, x.min)} to ${tempText(units, x.max)}`) : 'none');
  const rows = card.data.tracks.map((t, i) => [t.name || `Track ${i + 1}`, each[i], card.kind === 'adm' ? span : 'no times']);
  if (card.data.tracks.length !== 1 || card.kind !== 'adm')
    rows.push(['Whole card', all, span]);
  const table = document.createElement('table');
  table.id = 'stats-table';
  const head = table.createTHead().insertRow();
  for (const h of ['', 'Points', 'Length', 'Depth least / mean / greatest', 'Water temperature', 'Time'])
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
