// What the summary says of a card, as text: its counts, its time span and
// the headline over the records its reader cut or skipped. No DOM here.

export function plural(n, one, many = `${one}s`) {
  return `${n.toLocaleString('en')} ${n === 1 ? one : many}`;
}

// [label, count] of what the card holds; of a kind that holds tracks
// alone (an ADM file, one track), its tracks and points.
export function countsOf(card) {
  const d = card.data;
  const points = d.tracks.reduce((n, t) => n + t.points, 0);
  const facts = [
    ['Waypoints', d.waypoints.length],
    ['Routes', d.routes.length],
    ['Tracks', d.tracks.length],
    ['Track points', points],
  ];
  return card.tracksOnly ? facts.slice(2) : facts;
}

export function spanText(card) {
  if (card.first)
    return card.first === card.last ? `Time: ${card.first}` : `From ${card.first} to ${card.last}`;
  return card.pointTimes ? 'The track points carry no time.'
    : 'No waypoint carries a time (track points on this card have none).';
}

// The sentence over the list of the reader's own lines about what it cut
// or skipped (none: no sentence); `total` of them in the whole log, of
// which the page keeps the first.
export function damageHeadline(lines, total = lines.length) {
  if (total === 0)
    return '';
  return `The card is damaged: the reader cut or skipped ${plural(total, 'record')} and shows what was left. In its words:`;
}

// The last item of a list of lines on damage cut short: how many more the
// whole log holds ('' where none).
export function damageMore(shown, total) {
  return total > shown ? `… and ${plural(total - shown, 'more record')}, each named in the whole log.` : '';
}

// What the log panel says under a log the page keeps only in part.
export function logLeftOutText(leftOut, lines) {
  return leftOut > 0
    ? `The page keeps the first lines of this log and those on damaged records: ${plural(leftOut, 'line')} of ${lines.toLocaleString('en')} are left out here.`
    : '';
}

// The reader's line as the call-out lists it, without the log's "# ".
export function damageItem(line) {
  return line.replace(/^# /, '');
}
