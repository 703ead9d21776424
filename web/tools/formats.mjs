// The kinds of file and the documents each program writes, read from the
// programs' two tables (src/kinds.def, src/formats.def) for the page's
// build and its tests.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const src = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src');

// For each program of the table (brinecast, keelread), [{ name, type }]
// in the table's order, the order of the page's buttons.
export function formats() {
  const byProgram = {};
  for (const m of readFileSync(join(src, 'formats.def'), 'utf8').matchAll(/^BRINE_FORMAT\((\w+), "(\w+)", "([^"]+)", \w+\)$/gm))
    (byProgram[m[1]] ??= []).push({ name: m[2], type: m[3] });
  return byProgram;
}

// A C string literal's text (its escapes are a JSON string's).
const unquote = (s) => JSON.parse(`"${s}"`);
const literal = '"((?:[^"\\\\]|\\\\.)*)"';
const ROW = new RegExp(`^BRINE_KIND\\((\\w+), (\\w+), (\\w+), (\\w+), ${literal}, ${literal}, (true|false), (cut|none)\\)$`, 'gm');

// The kinds in the table's order, which is the order in which a file is
// told: [{ name, program, label, unlike, csb, advice }] (the reader
// library names a kind by `name`; `program` converts it, with the formats
// of its rows in formats.def; `label` is what the page calls a file of the
// kind, and `unlike` how it says a file is not one; `csb`, whether csbcast
// converts it too; `advice`, 'cut' or 'none', the page's advice for a file
// of the kind refused as ending early). Every row of the table is read, or
// the build stops.
export function kinds() {
  const text = readFileSync(join(src, 'kinds.def'), 'utf8');
  const rows = [...text.matchAll(ROW)].map((m) => ({ name: m[2], program: m[4], label: unquote(m[5]), unlike: unquote(m[6]),
    csb: m[7] === 'true', advice: m[8] }));
  const written = text.split('\n').filter((l) => l.startsWith('BRINE_KIND(')).length;
  if (rows.length !== written)
    throw new Error(`src/kinds.def: ${written - rows.length} of its ${written} rows are not of the form the page reads`);
  const byProgram = formats();
  for (const k of rows.filter((r) => !byProgram[r.program]))
    throw new Error(`src/kinds.def: ${k.name} is converted by ${k.program}, which has no formats in src/formats.def`);
  return rows;
}
