// The profile's cursor: the chart as last drawn is kept, without the
// cursor; moving the cursor puts the kept chart back and draws the
// cursor's line over it, nothing more.
import { PAD, xOf } from './profile_geometry.js';
import { colours } from './profile_chart.js';

// The x of the cursor's line at point i, in the middle of a pixel.
export const cursorX = (geo, i) => Math.round(xOf(geo, i)) + 0.5;

export function createCursorLine(canvas) {
  const kept = document.createElement('canvas');
  return {
    // Keeps the chart now on `canvas`.
    keep() {
      kept.width = canvas.width;
      kept.height = canvas.height;
      // (A chart not on the screen, as on a page with its profile folded
      // away, has no pixels to keep.)
      if (canvas.width && canvas.height)
        kept.getContext('2d').drawImage(canvas, 0, 0);
    },
    // The line at point `cursor` (none for -1) of the chart drawn with
    // `geo` (none for null), over the kept chart (`restore`) or over what
    // the canvas shows.
    draw(geo, cursor, restore = true) {
      if (!geo || cursor < 0)
        return;
      const ctx = canvas.getContext('2d');
      if (restore && kept.width && kept.height) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        ctx.drawImage(kept, 0, 0);
        ctx.restore();
      }
      const x = cursorX(geo, cursor);
      ctx.save();
      ctx.strokeStyle = colours(canvas).ink;
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(x, PAD.top);
      ctx.lineTo(x, PAD.top + geo.ph);
      ctx.stroke();
      ctx.restore();
    },
  };
}
