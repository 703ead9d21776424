// The pointer and the keys on the profile: pointing at the chart names
// the point nearest to the pointer's column; with the chart in focus, the
// arrow keys step along the track (a column, or twenty with Shift), Home
// and End go to its first and last point. `geometry()` is the chart's
// geometry as last drawn (null for no chart), `cursor()` the point named
// (-1 for none); `pick(i)` names point i.
import { PAD, nearest, stepped } from './profile_geometry.js';

export function pickWithPointerAndKeys(canvas, geometry, cursor, pick) {
  // A pointer moving faster than the screen draws is answered once a
  // frame, at its last place.
  let pointerAt = null;
  canvas.addEventListener('pointermove', (ev) => {
    if (!geometry())
      return;
    if (pointerAt === null)
      requestAnimationFrame(() => {
        const c = pointerAt;
        pointerAt = null;
        const geo = geometry();
        if (geo)
          pick(nearest(geo, Math.max(0, Math.min(geo.pw, c))));
      });
    pointerAt = ev.offsetX - PAD.left;
  });
  canvas.addEventListener('keydown', (ev) => {
    const geo = geometry();
    if (!geo)
      return;
    const step = ev.shiftKey ? 20 : 1;
    if (ev.key === 'ArrowRight' || ev.key === 'ArrowLeft') {
      pick(stepped(geo, cursor(), ev.key === 'ArrowRight' ? step : -step));
      ev.preventDefault();
    } else if (ev.key === 'Home' || ev.key === 'End') {
      pick(ev.key === 'Home' ? geo.s : geo.e - 1);
      ev.preventDefault();
    }
  });
}
