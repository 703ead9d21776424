// Where the profile's labels go: each text's box on the chart, and a
// place for a mark's label that stays inside the chart and clear of the
// labels already placed and of another mark.

// The box a text takes, drawn at (x, y) (its baseline) with `align`.
export function box(ctx, text, x, y, align) {
  const m = ctx.measureText(text);
  const w = m.width;
  const up = m.actualBoundingBoxAscent ?? 10;
  const down = m.actualBoundingBoxDescent ?? 3;
  const x0 = align === 'right' ? x - w : align === 'center' ? x - w / 2 : x;
  return { x0, y0: y - up, x1: x0 + w, y1: y + down };
}

function meets(a, b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The label `text` of the mark at (m.x, m.y), at the first place (below
// or above, to the right or the left, then further off) whose box lies
// within `inner` and meets neither `labels` nor `dot` (the other mark):
// { y, align, b } (its baseline, its alignment, its box), or null where
// there is no room.
export function placeBeside(ctx, text, m, inner, labels, dot) {
  for (const off of [0, 14, 28, 42, 56, 70, 84, 98]) {
    for (const [dy, align] of [[14, 'left'], [14, 'right'], [-6, 'left'], [-6, 'right']]) {
      const y = m.y + dy + Math.sign(dy) * off;
      const b = box(ctx, text, m.x + (align === 'left' ? 6 : -6), y, align);
      if (b.x0 < inner.x0 || b.x1 > inner.x1 || b.y0 < inner.y0 || b.y1 > inner.y1)
        continue;
      if (labels.some((l) => meets(l, b)) || meets(dot, b))
        continue;
      return { y, align, b };
    }
  }
  return null;
}
