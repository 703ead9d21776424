// The profile's readout: the sentence under the chart about the point the
// cursor names, its values as the documents print them.
import { depthText, distanceIn, distanceUnit, tempText } from '../units.js';
import { fixed } from '../numbers.js';

// Point i of `pts`, `along` metres along its track, its position to
// `decimals` places.
export function pointText(units, pts, i, along, decimals) {
  const d = pts.depth[i];
  const t = pts.temp[i];
  return `${fixed(distanceIn(units, along), 2)} ${distanceUnit(units)} along: depth ${depthText(units, d)}` +
    `${Number.isNaN(t) ? '' : `, water ${tempText(units, t)}`}, at ${fixed(pts.lat[i], decimals)}, ${fixed(pts.lon[i], decimals)}`;
}

// The readout before a point is named.
export function promptText(track) {
  return track && track.points ? 'Point at the profile, or use the arrow keys, to see a point on the map.' : 'This track has no points.';
}
