// Units a sailor chooses once (depth in metres, feet or fathoms; distance
// in kilometres or nautical miles; water temperature in degrees Celsius or
// Fahrenheit), kept in the browser's storage, and the texts of values in
// them: positions also in degrees and decimal minutes, as a plotter shows
// them, and times in UTC and in the browser's own time zone. Pure apart
// from loadUnits and saveUnits. Numbers are printed as the documents print
// theirs (numbers.js), so that a value in metres or degrees Celsius reads
// as the document's.
import { fixed } from './numbers.js';

export const CHOICES = {
  depth: [
    { id: 'm', label: 'metres', unit: 'm', per: 1 },
    { id: 'ft', label: 'feet', unit: 'ft', per: 1 / 0.3048 },
    { id: 'fathom', label: 'fathoms', unit: 'fm', per: 1 / 1.8288 },
  ],
  distance: [
    { id: 'km', label: 'kilometres', unit: 'km', per: 1 / 1000 },
    { id: 'nm', label: 'nautical miles', unit: 'nm', per: 1 / 1852 },
  ],
  temp: [
    { id: 'C', label: '°C', unit: '°C' },
    { id: 'F', label: '°F', unit: '°F' },
  ],
};
export const DEFAULT_UNITS = { depth: 'm', distance: 'km', temp: 'C' };
const KEY = 'brine-units';

function choice(kind, id) {
  return CHOICES[kind].find((c) => c.id === id) ?? CHOICES[kind][0];
}

// The units kept from an earlier visit, any unknown or missing one the
// default.
export function loadUnits(storage = globalThis.localStorage) {
  let kept = {};
  try {
    kept = JSON.parse(storage?.getItem(KEY) ?? '{}') ?? {};
  } catch {
    kept = {};
  }
  const u = {};
  for (const k of Object.keys(DEFAULT_UNITS))
    u[k] = choice(k, kept[k] ?? DEFAULT_UNITS[k]).id;
  return u;
}

export function saveUnits(units, storage = globalThis.localStorage) {
  try {
    storage?.setItem(KEY, JSON.stringify(units));
  } catch {
    // Storage refused (a private window): the choice lasts for this visit.
  }
}

export function depthUnit(units) {
  return choice('depth', units.depth).unit;
}

export function distanceUnit(units) {
  return choice('distance', units.distance).unit;
}

export function tempUnit(units) {
  return choice('temp', units.temp).unit;
}

// A depth in metres in the chosen unit, as a number.
export function depthIn(units, metres) {
  return metres * choice('depth', units.depth).per;
}

export function distanceIn(units, metres) {
  return metres * choice('distance', units.distance).per;
}

export function tempIn(units, celsius) {
  return units.temp === 'F' ? celsius * 1.8 + 32 : celsius;
}

// "4.50 m", "14.76 ft", "2.46 fm": two decimals in every unit (the
// documents give centimetres). `text`, where given, is a text of the value
// in metres to show as it is when metres are chosen.
export function depthText(units, metres, text = null) {
  if (metres === null || Number.isNaN(metres))
    return 'none';
  if (text !== null && units.depth === 'm')
    return `${text} m`;
  return `${fixed(depthIn(units, metres), 2)} ${depthUnit(units)}`;
}

export function tempText(units, celsius, text = null) {
  if (celsius === null || Number.isNaN(celsius))
    return 'none';
  if (text !== null && units.temp === 'C')
    return `${text} °C`;
  return `${fixed(tempIn(units, celsius), 1)} ${tempUnit(units)}`;
}

export function distanceText(units, metres, decimals = 2) {
  return `${fixed(distanceIn(units, metres), decimals)} ${distanceUnit(units)}`;
}

// Both lengths a sailor and a landlubber read: "12.34 nm (22.85 km)",
// the chosen unit first.
export function lengthText(units, metres) {
  const km = `${fixed(metres / 1000, 2)} km`;
  const nm = `${fixed(metres / 1852, 2)} nm`;
  return units.distance === 'nm' ? `${nm} (${km})` : `${km} (${nm})`;
}

// One coordinate in degrees and decimal minutes, three decimals of a
// minute (under 2 m): 54°19.398′ N, 010°08.364′ E.
export function ddm(value, isLat) {
  const hemi = isLat ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
  const thousandths = Math.round(Math.abs(value) * 60000);
  const deg = Math.floor(thousandths / 60000);
  const min = (thousandths - deg * 60000) / 1000;
  const d = String(deg).padStart(isLat ? 2 : 3, '0');
  return `${d}°${min.toFixed(3).padStart(6, '0')}′ ${hemi}`;
}

export function ddmText(lat, lon) {
  return `${ddm(lat, true)}, ${ddm(lon, false)}`;
}

function two(n) {
  return String(n).padStart(2, '0');
}

// The documents' UTC time ("2024-06-15T08:00:00Z") in the time zone whose
// offset from UTC, in minutes east, is `offsetOf(date)` (the browser's own
// by default): "2024-06-15 10:00:00 (UTC+02:00)". Null when the text is no
// time.
export function localText(iso, offsetOf = (d) => -d.getTimezoneOffset()) {
  const t = Date.parse(iso);
  if (!iso || Number.isNaN(t))
    return null;
  const off = offsetOf(new Date(t));
  const d = new Date(t + off * 60000);
  const a = Math.abs(off);
  return `${d.getUTCFullYear()}-${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())} ` +
    `${two(d.getUTCHours())}:${two(d.getUTCMinutes())}:${two(d.getUTCSeconds())} ` +
    `(UTC${off < 0 ? '−' : '+'}${two(Math.floor(a / 60))}:${two(a % 60)})`;
}

// A span of time between two UTC times: "3 h 25 min", "2 d 4 h", "45 s".
export function durationText(fromIso, toIso) {
  const s = Math.round((Date.parse(toIso) - Date.parse(fromIso)) / 1000);
  if (Number.isNaN(s))
    return null;
  const d = Math.floor(s / 86400);
  const h = Math.floor((s % 86400) / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (d)
    return `${d} d ${h} h`;
  if (h)
    return `${h} h ${m} min`;
  if (m)
    return `${m} min ${s % 60} s`;
  return `${s} s`;
}
