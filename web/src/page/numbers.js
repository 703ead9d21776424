// Numbers as the programs' documents print them: "%.Nf" rounds the exact
// value of the double to N places, an exact tie to the even digit, where
// toFixed rounds a tie away from zero (0.25 is "0.2" in the documents,
// toFixed gives "0.3"). Every other value rounds alike.
export function fixed(v, places) {
  const s = v.toFixed(places);
  if (!Number.isFinite(v) || Math.abs(v) >= 1e21)
    return s;
  // The exact expansion of a double of this size ends within 100 places.
  const exact = v.toFixed(Math.min(100, places + 60));
  const tail = exact.slice(exact.length - (Math.min(100, places + 60) - places));
  if (!/^50*$/.test(tail))
    return s;
  const down = exact.slice(0, exact.length - tail.length).replace(/\.$/, '');
  // A tie: the digit before it decides, kept when even.
  return (down.charCodeAt(down.length - 1) - 48) % 2 === 0 ? down : s;
}
