// Messages where the eye is: a refusal or its advice (why a file cannot be
// opened, a document that could not be written) is put in the page's alert
// region, which a screen reader announces at once, and brought into view
// where the page is scrolled away from it (a phone at its downloads). A
// change that needs no answer (a damaged card shown as far as it goes) is
// announced politely.
const $ = (id) => document.getElementById(id);

export function showAlert(message, help) {
  const box = $('error');
  // The box's paragraphs are made anew, so that the same message a second
  // time is announced again.
  const m = document.createElement('p');
  m.id = 'error-message';
  m.textContent = message;
  const h = document.createElement('p');
  h.id = 'error-help';
  h.textContent = help;
  box.replaceChildren(m, h);
  box.hidden = false;
  const r = box.getBoundingClientRect();
  if (r.top < 0 || r.bottom > window.innerHeight)
    box.scrollIntoView({ block: r.height > window.innerHeight ? 'start' : 'nearest' });
}

export function hideAlert() {
  $('error').hidden = true;
}

export function announce(text) {
  $('announce').textContent = text;
}
