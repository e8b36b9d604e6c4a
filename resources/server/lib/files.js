'use strict';
// File helpers shared by the server: atomic JSON writes, video detection and
// resolving request paths strictly inside the video folder.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const path = require('node:path');
const crypto = require('node:crypto');

const VIDEO_EXTENSIONS = new Set(['mp4', 'mkv', 'mov', 'avi', 'm4v', 'webm']);
const DATA_FOLDER = '.telvane';
const ORIGINALS_FOLDER = 'Telvane Originals';

const CONTENT_TYPES = {
  mp4: 'video/mp4',
  m4v: 'video/x-m4v',
  mov: 'video/quicktime',
  mkv: 'video/x-matroska',
  webm: 'video/webm',
  avi: 'video/x-msvideo',
};

function extensionOf(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

function isVideoName(name) {
  return VIDEO_EXTENSIONS.has(extensionOf(name));
}

function contentTypeOf(name) {
  return CONTENT_TYPES[extensionOf(name)] || 'application/octet-stream';
}

// The data files are small: a FIFO in their place would block the server for ever, and a huge
// file would hold its start; either reads as no file.
const JSON_FILE_MAX_BYTES = 1024 * 1024;

function readJsonSync(file) {
  try {
    const stat = fs.statSync(file);
    if (!stat.isFile() || stat.size > JSON_FILE_MAX_BYTES) return undefined;
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return undefined;
  }
}

// Readers of the file (the app, a later scan) must never see half of it, so the
// bytes go to a temporary sibling that then takes the file's place.
async function writeJsonAtomic(file, value) {
  return writeTextAtomic(file, JSON.stringify(value, null, 2) + '\n');
}

// text: a string, or an array of Buffers written one after another.
async function writeTextAtomic(file, text) {
  const tmp = path.join(path.dirname(file), `.${path.basename(file)}.${crypto.randomUUID()}.tmp`);
  try {
    await fsp.writeFile(tmp, text);
    await fsp.rename(tmp, file);
  } catch (err) {
    await fsp.rm(tmp, { force: true }).catch(() => {});
    throw err;
  }
}

function isInside(root, candidate) {
  if (candidate === root) return true;
  const prefix = root.endsWith(path.sep) ? root : root + path.sep;
  return candidate.startsWith(prefix);
}

// Whether a real path (links resolved) is one the library may list and serve:
// inside the root, and not in a hidden folder or the originals folder there.
// A link inside the folder that leads into "Telvane Originals" is refused here.
function isServedRealPath(realRoot, real) {
  if (!isInside(realRoot, real) || real === realRoot) return false;
  return !path.relative(realRoot, real).split(path.sep).some((seg) => seg.startsWith('.') || seg === ORIGINALS_FOLDER);
}

// Resolves a '/'-separated path relative to the library root. Refused: absolute
// paths, '..' or empty segments, hidden segments (".telvane" included), the
// originals folder, and anything whose real path leaves the root (symlinks).
// Resolves to { file, rel } or { refused: reason, status }.
async function resolveInLibrary(root, rel) {
  if (!root) return { refused: 'no video folder', status: 404 };
  if (typeof rel !== 'string' || rel === '' || rel.includes('\0') || rel.includes('\\')) {
    return { refused: 'bad path', status: 400 };
  }
  const segments = rel.split('/');
  for (const seg of segments) {
    if (seg === '' || seg === '.' || seg === '..') return { refused: 'bad path', status: 400 };
    if (seg.startsWith('.') || seg === ORIGINALS_FOLDER) return { refused: 'not served', status: 403 };
  }
  let realRoot;
  let real;
  try {
    realRoot = await fsp.realpath(root);
    real = await fsp.realpath(path.join(realRoot, ...segments));
  } catch {
    return { refused: 'not found', status: 404 };
  }
  if (!isInside(realRoot, real) || real === realRoot) return { refused: 'outside the video folder', status: 403 };
  if (!isServedRealPath(realRoot, real)) return { refused: 'not served', status: 403 };
  return { file: real, rel: segments.join('/') };
}

// The entries of a folder with their types; none when it cannot be read (gone,
// no permission), which a walk simply passes over.
async function readEntries(dir) {
  try {
    return await fsp.readdir(dir, { withFileTypes: true });
  } catch {
    return [];
  }
}

// A server-relative URL for a library path, one encoded segment at a time.
function mediaUrl(rel) {
  return '/media/' + rel.split('/').map(encodeURIComponent).join('/');
}

module.exports = {
  VIDEO_EXTENSIONS,
  DATA_FOLDER,
  ORIGINALS_FOLDER,
  extensionOf,
  isVideoName,
  contentTypeOf,
  readJsonSync,
  writeJsonAtomic,
  writeTextAtomic,
  isInside,
  isServedRealPath,
  resolveInLibrary,
  readEntries,
  mediaUrl,
};
