// The messages between the page and its workers, in one place. The page
// starts a worker for one job and sends it one request; the worker sends
// progress while it works, then one answer, after which the page ends it.
//
//   page -> worker
//     OPEN      { file }                    read the file for the map
//     DOCUMENT  { file, kind, format[, vessel] }  write one document for download
//                                           (vessel: the vessel file's text, for CSB;
//                                           format 'log': the program's whole log)
//   worker -> page
//     PROGRESS  { phase, read, total, written }
//     OPENED    { card }                    the card (reader.js), its arrays transferred
//     NOT_READ  {}                          neither reader is for this file
//     REFUSED   { kind, log }               its reader refused it; the log ends with why
//     DOCUMENT  { format, status, log, blob, ran }
//     FAILED    { error }                   the job itself failed (memory, a changed file)
export const REQUEST = Object.freeze({ OPEN: 'open', DOCUMENT: 'document' });
export const ANSWER = Object.freeze({
  PROGRESS: 'progress',
  OPENED: 'opened',
  NOT_READ: 'not-read',
  REFUSED: 'refused',
  DOCUMENT: 'document',
  FAILED: 'failed',
});
