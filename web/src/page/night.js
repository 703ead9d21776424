// Night mode: a dark page in reds, which keeps the eyes' night vision at
// the chart table. "Auto" follows the system's dark setting
// (prefers-color-scheme) as it changes; the choice is kept.
const KEY = 'brine-night';
const dark = window.matchMedia('(prefers-color-scheme: dark)');

function kept() {
  try {
    return localStorage.getItem(KEY) ?? 'auto';
  } catch {
    return 'auto';
  }
}

export function setupNight(select, onChange) {
  const apply = () => {
    const night = select.value === 'night' || (select.value === 'auto' && dark.matches);
    document.documentElement.dataset.theme = night ? 'night' : 'day';
    onChange?.();
  };
  select.value = ['auto', 'day', 'night'].includes(kept()) ? kept() : 'auto';
  select.addEventListener('change', () => {
    try {
      localStorage.setItem(KEY, select.value);
    } catch {
      // Kept for this visit only.
    }
    apply();
  });
  dark.addEventListener('change', apply);
  apply();
}
