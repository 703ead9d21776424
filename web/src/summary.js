// The summary of a card: what it holds, counted; its time span; the
// records the reader cut or skipped, in words; the program's own log in a
// panel that opens on demand; and the waypoints as a list that opens each
// one's popup on the map.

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
  els.span.textContent = card.first
    ? (card.first === card.last ? `Time: ${card.first}` : `From ${card.first} to ${card.last}`)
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
}
