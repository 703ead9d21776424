// What to do when a file cannot be opened, in words a sailor can act on:
// a flash archive that ends early was cut off while it was copied (copy
// it again); a failure to fetch the programs is the network's (connect
// once, then the page works offline); anything else gets what the page
// reads. The program's own message is shown above these, as it is.
export const ACCEPTS = 'This page reads an ARCHIVE.FSH flash archive or a Garmin ADM track file, as the card holds it ' +
  '(a GPX, OSM or CSV document cannot be read back).';
export const CUT = 'This is an ARCHIVE.FSH flash archive, but it ends early: the copy was cut off, most likely ' +
  'while it was copied from the card. Copy ARCHIVE.FSH from the card again, let the copy finish before the card ' +
  'is taken out, and open the new copy.';
export const NETWORK = 'The page could not load the program from its server: the network is down or the server ' +
  'did not answer. Connect once and reload the page; after one visit it opens and converts files with no network.';

const FSH_MAGIC = 'RL90 FLASH FILE';

// Whether the first bytes of a file are those of a flash archive.
export function isArchive(head) {
  return head.length >= FSH_MAGIC.length && [...FSH_MAGIC].every((c, i) => head[i] === c.charCodeAt(0));
}

// The advice under the message of a file that could not be opened.
// `head`: its first bytes; `networkDown`: whether the browser is offline
// with no copy of the page kept (so that the programs cannot be fetched).
export function helpFor(message, head, networkDown) {
  if (/fetch|network|Failed to (load|import)|ERR_INTERNET/i.test(message) ||
      (networkDown && /The conversion stopped/.test(message)))
    return NETWORK;
  if (isArchive(head) && /truncated|ends before|beyond the end|short/i.test(message))
    return CUT;
  return ACCEPTS;
}
