// The page's layout around a card. Before a file is chosen the title, the
// promise and the chooser stand at the top with a few lines on what the
// page does. Once a card is shown (the body's class "carded") they become
// a slim bar: on a laptop's screen the map and the profile fill the window
// under it and the summary column beside them scrolls on its own (the bar's
// height is kept in --bar-height for that); on a phone the settings fold
// into a panel that the bar's button opens, and the map starts right
// under the bar. The figures' table, where it is wider than its column,
// scrolls sideways: a line above it says so, and it takes the focus so
// that the keyboard scrolls it too.
const $ = (id) => document.getElementById(id);
export const phone = window.matchMedia('(max-width: 760px)');

export function setupLayout() {
  const bar = $('bar');
  const settings = $('settings-box');
  const stats = $('stats');
  const hint = $('stats-hint');
  const carded = () => document.body.classList.contains('carded');

  const barHeight = () => document.documentElement.style.setProperty('--bar-height', `${Math.ceil(bar.getBoundingClientRect().height)}px`);
  // The settings stand open in the bar but on a phone with a card, where
  // they are a panel opened on demand.
  const fold = () => {
    settings.open = !(phone.matches && carded());
  };
  const scrolls = () => {
    const wide = stats.scrollWidth > stats.clientWidth + 1;
    hint.hidden = !wide;
    if (wide)
      stats.tabIndex = 0;
    else
      stats.removeAttribute('tabindex');
  };
  new ResizeObserver(barHeight).observe(bar);
  new ResizeObserver(scrolls).observe(stats);
  new MutationObserver(scrolls).observe(stats, { childList: true, subtree: true, characterData: true });
  phone.addEventListener('change', fold);
  barHeight();

  return {
    // Whether a card is on the page: the bar slims, the skip link to the
    // map is offered.
    setCarded(on) {
      document.body.classList.toggle('carded', on);
      $('card').hidden = !on;
      $('skip').hidden = !on;
      fold();
      barHeight();
    },
  };
}
