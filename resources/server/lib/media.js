'use strict';
// Streams a file with single HTTP byte ranges, as video elements and TVs ask for them.

const { contentTypeOf } = require('./files');
const { pumpFile } = require('./pump');

// Parses a Range header against a file size. Returns:
//   undefined            no usable header: answer with the whole file
//   { start, end }       inclusive byte range to send with 206
//   { unsatisfiable }    answer 416
// Malformed headers and multi-range requests are ignored (the whole file is
// sent), as HTTP allows.
function parseRange(header, size) {
  if (typeof header !== 'string') return undefined;
  const m = scanRange(header);
  if (!m) return undefined;
  const [first, last] = m;
  if (first === '' && last === '') return undefined;
  if (first === '') {
    const suffix = Number(last);
    if (suffix === 0 || size === 0) return { unsatisfiable: true };
    return { start: Math.max(0, size - suffix), end: size - 1 };
  }
  const start = Number(first);
  if (last !== '' && Number(last) < start) return undefined;
  if (start >= size) return { unsatisfiable: true };
  return { start, end: last === '' ? size - 1 : Math.min(Number(last), size - 1) };
}

// "bytes = first - last" with optional blanks, read in one pass: a pattern with
// blanks on both sides of optional digits backtracks polynomially on long runs
// of blanks, and a single such header held the event loop for minutes.
// Returns [first, last] as digit strings (either may be empty), or undefined.
function scanRange(header) {
  let i = 0;
  const n = header.length;
  const blanks = () => {
    while (i < n && (header[i] === ' ' || header[i] === '\t')) i++;
  };
  const digits = () => {
    const from = i;
    while (i < n && header.charCodeAt(i) >= 48 && header.charCodeAt(i) <= 57) i++;
    return header.slice(from, i);
  };
  blanks();
  if (header.slice(i, i + 5).toLowerCase() !== 'bytes') return undefined;
  i += 5;
  blanks();
  if (header[i++] !== '=') return undefined;
  blanks();
  const first = digits();
  blanks();
  if (header[i++] !== '-') return undefined;
  blanks();
  const last = digits();
  blanks();
  return i === n ? [first, last] : undefined;
}

// A strong validator of the file's bytes: a converted copy that takes a
// video's name has another size or time.
function entityTag(stat) {
  return `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
}

// If-Range: the range asked for holds only while the file is still the one
// the client read the rest from; otherwise the whole file goes out.
function rangeStillApplies(ifRange, etag, lastModified) {
  if (typeof ifRange !== 'string') return true;
  const validator = ifRange.trim();
  if (validator.startsWith('"')) return validator === etag;
  if (validator.startsWith('W/')) return false; // weak tags never qualify
  return validator === lastModified;
}

// Sends `file` (already resolved inside the library) for GET and HEAD.
function sendFile(req, res, file, stat) {
  const size = stat.size;
  const headers = {
    'Content-Type': contentTypeOf(file),
    'Accept-Ranges': 'bytes',
    'Last-Modified': stat.mtime.toUTCString(),
    ETag: entityTag(stat),
    'Cache-Control': 'no-cache',
  };
  const applies = rangeStillApplies(req.headers['if-range'], headers.ETag, headers['Last-Modified']);
  const range = applies ? parseRange(req.headers.range, size) : undefined;
  if (range && range.unsatisfiable) {
    res.writeHead(416, { ...headers, 'Content-Range': `bytes */${size}`, 'Content-Length': 0 });
    res.end();
    return;
  }
  const start = range ? range.start : 0;
  const end = range ? range.end : size - 1;
  const length = size === 0 ? 0 : end - start + 1;
  if (range) headers['Content-Range'] = `bytes ${start}-${end}/${size}`;
  headers['Content-Length'] = length;
  res.writeHead(range ? 206 : 200, headers);
  if (req.method === 'HEAD' || length === 0) {
    res.end();
    return;
  }
  pumpFile(res, file, start, end, stat);
}

module.exports = { parseRange, sendFile };
