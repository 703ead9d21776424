// Keeps the page on the device for use with no network (the service
// worker sw.js stores every file of the page's folder at the first visit),
// and says when a new version has taken the kept one's place: at once,
// reloading the page, when no file is open; with a notice and a button to
// reload when one is, so that the open card is not lost.
export function keepOffline({ notice, cardOpen, kept }) {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol))
    return;
  const sw = navigator.serviceWorker;
  // Controlled at load: a version was kept before, and a change of
  // controller is a new version; not controlled: the first visit, which
  // the new worker takes over without anything to say.
  const hadVersion = Boolean(sw.controller);
  try {
    if (sessionStorage.getItem('brine-updated')) {
      sessionStorage.removeItem('brine-updated');
      notice('update', 'This page was updated to its new version, which is now kept for use offline.');
    }
  } catch {
    // No session storage: the reload goes without its notice.
  }
  sw.addEventListener('controllerchange', () => {
    if (!hadVersion)
      return;
    if (!cardOpen()) {
      try {
        sessionStorage.setItem('brine-updated', '1');
      } catch {
        // Reloaded without the notice.
      }
      location.reload();
      return;
    }
    notice('update', 'A new version of this page has been installed and kept for use offline. Reload the page to use it ' +
      '(the open file stays as it is until then).', { label: 'Reload', action: () => location.reload() });
  });
  sw.register('sw.js').catch(() => {});
  sw.ready.then(() => kept());
}
