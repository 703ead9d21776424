// The download buttons: a document is written by the program when its
// button is pressed and saved under the input's name with the format's
// extension (ARCHIVE.FSH gives ARCHIVE.gpx).
// BRINE_KINDS and BRINE_FORMATS: the tables of kinds (src/kinds.def) and
// formats (src/formats.def), put in by the build. A kind's documents are
// those its program writes.
/* global BRINE_FORMATS, BRINE_KINDS */
const FORMATS = Object.fromEntries(BRINE_KINDS.map((k) => [k.name, BRINE_FORMATS[k.program].map((f) => f.name)]));

export function documentName(input, format) {
  const dot = input.lastIndexOf('.');
  return `${dot > 0 ? input.slice(0, dot) : input}.${format}`;
}

export function showDownloads(el, kind, request) {
  el.replaceChildren(...FORMATS[kind].map((f) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = f.toUpperCase();
    b.dataset.format = f;
    b.addEventListener('click', () => request(f));
    return b;
  }));
}

// While a document is written its buttons are disabled, which takes the
// focus from the button pressed; it is given back when they are enabled
// again (unless it went elsewhere meanwhile).
const pressed = new WeakMap();

export function setBusy(el, busy) {
  if (busy && el.contains(document.activeElement))
    pressed.set(el, document.activeElement);
  for (const b of el.querySelectorAll('button'))
    b.disabled = busy;
  if (!busy) {
    const b = pressed.get(el);
    pressed.delete(el);
    const a = document.activeElement;
    if (b?.isConnected && (!a || a === document.body))
      b.focus();
  }
}

export function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}
