// The documents each program writes, read from the one table of formats
// (src/formats.def) for the page's build and its tests: for brinecast and
// keelread, [{ name, type }] in the table's order, the order of the page's
// buttons.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const table = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src', 'formats.def');

export function formats() {
  const byProgram = { brinecast: [], keelread: [] };
  for (const m of readFileSync(table, 'utf8').matchAll(/^BRINE_FORMAT\((\w+), "(\w+)", "([^"]+)", \w+\)$/gm))
    byProgram[m[1]].push({ name: m[2], type: m[3] });
  return byProgram;
}
