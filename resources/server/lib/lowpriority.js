'use strict';
// Background work (the probes that measure durations and read formats) runs
// at the lowest CPU priority and in the idle I/O class, from its first
// instruction: a first scan of a large library must not compete with the
// user's session. The program is started through `ionice -c 3 -t` and
// `nice -n 19`, which each replace themselves with what they run, so the
// child's pid is the program's and a kill reaches it. Where either tool is
// missing, the program runs without it.

const fs = require('node:fs');

function findTool(name) {
  for (const dir of ['/usr/bin', '/bin']) {
    const file = `${dir}/${name}`;
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch {
      // not there
    }
  }
  return null;
}

const IONICE = findTool('ionice');
const NICE = findTool('nice');

// The command that runs `file` with `args` at low priority: [file, args].
function lowPriority(file, args) {
  let argv = [file, ...args];
  if (NICE) argv = [NICE, '-n', '19', ...argv];
  // -t: a system that refuses the class still runs the program.
  if (IONICE) argv = [IONICE, '-c', '3', '-t', ...argv];
  return [argv[0], argv.slice(1)];
}

module.exports = { lowPriority };
