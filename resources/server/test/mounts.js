'use strict';
// Drives of their own for the tests that need one: a small tmpfs, or a
// folder made read-only by a bind mount. Root only; the tests skip otherwise.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

// Mounts a tmpfs of `bytes` at a new folder; undefined when mounting is not permitted.
function mountTmpfs(t, bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tl-mount-'));
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${bytes},mode=0755`, 'tmpfs', dir], { stdio: 'pipe' });
  } catch (err) {
    fs.rmdirSync(dir);
    return { skip: `mounting a tmpfs is not permitted here (${String(err.stderr || err.message).trim()})` };
  }
  t.after(() => {
    execFileSync('umount', ['-l', dir]);
    fs.rmdirSync(dir);
  });
  return { dir };
}

// Makes `dir` read-only where it is, until the returned function is called.
function readOnly(t, dir) {
  try {
    execFileSync('mount', ['--bind', dir, dir], { stdio: 'pipe' });
    execFileSync('mount', ['-o', 'remount,bind,ro', dir], { stdio: 'pipe' });
  } catch (err) {
    return { skip: `a read-only bind mount is not permitted here (${String(err.stderr || err.message).trim()})` };
  }
  let mounted = true;
  const undo = () => {
    if (mounted) execFileSync('umount', [dir]);
    mounted = false;
  };
  t.after(undo);
  return { undo };
}

module.exports = { mountTmpfs, readOnly };
