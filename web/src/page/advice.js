// What to do when a file cannot be opened, in words a sailor can act on:
// a flash archive that ends early was cut off while it was copied (copy
// it again); a failure to fetch the page's modules is the network's
// (connect once, then the page works offline); a browser that will not
// start the page's worker where it was opened from the disk is named as
// the cause; anything else gets what
// the page reads. Above these the page shows the program's own message,
// as it is, or its own sentence for a file that neither reader is for.
export const ACCEPTS = 'This page reads an ARCHIVE.FSH flash archive or a Garmin ADM track file, as the card holds it ' +
  '(a GPX, OSM or CSV document cannot be read back).';
export const CUT = 'This is an ARCHIVE.FSH flash archive, but it ends early: the copy was cut off, most likely ' +
  'while it was copied from the card. Copy ARCHIVE.FSH from the card again, let the copy finish before the card ' +
  'is taken out, and open the new copy.';
export const NETWORK = 'The page could not load the program from its server: the network is down or the server ' +
  'did not answer. Connect once and reload the page; after one visit it opens and converts files with no network.';

export const NO_WORKER = 'Opened from the disk, this browser does not let the page run its converter. Open the page ' +
  'in Chromium or Firefox, which run it from the disk, or serve its folder with any web server and open it from there.';

// The advice under the message of a file that could not be opened.
// `advice`: the advice of the file's kind where the reader identified it
// (its row of kinds.def: 'cut' for a flash archive, whose copy was cut off
// when it ends early; 'none'), null where it is of no kind or was not
// looked at;
// `networkDown`: whether the browser is offline with no copy of the page
// kept (so that the modules cannot be fetched).
export function helpFor(message, advice, networkDown) {
  if (/fetch|network|Failed to (load|import)|ERR_INTERNET/i.test(message) ||
      (networkDown && /The conversion stopped/.test(message)))
    return NETWORK;
  if (/does not let this page start its converter/.test(message))
    return NO_WORKER;
  if (advice === 'cut' && /truncated|ends before|beyond the end|short/i.test(message))
    return CUT;
  return ACCEPTS;
}
