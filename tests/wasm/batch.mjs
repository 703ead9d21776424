// SPDX-License-Identifier: MIT
// Many runs of the web build in one node process (node and the module's
// compilation take longer than most runs): each line of JOBS is
//   PROG <tab> INPUT <tab> OUT <tab> ERR <tab> STATUS [<tab> ARG]...
// and runs PROG through the node runner's run() with INPUT on standard
// input, standard output and error into OUT and ERR, its exit status
// written to STATUS, with the clock stopped at NOW (seconds since 1970).
// (libfaketime, which stops the native programs' clock, does not agree
// with node's threads.)
//   node batch.mjs CLI NOW JOBS
import { closeSync, openSync, readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [cli, now, jobs] = process.argv.slice(2);
const { run } = await import(pathToFileURL(cli).href);
for (const line of readFileSync(jobs, 'utf8').split('\n')) {
  if (!line) continue;
  const [prog, input, out, err, status, ...args] = line.split('\t');
  const fds = [openSync(input, 'r'), openSync(out, 'w'), openSync(err, 'w')];
  const code = await run(prog, args, { stdin: fds[0], stdout: fds[1], stderr: fds[2], now: Number(now) });
  fds.forEach((fd) => closeSync(fd));
  writeFileSync(status, `${code}\n`);
}
