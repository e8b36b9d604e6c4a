'use strict';
// Streams a file with single HTTP byte ranges, as video elements and TVs ask for them.

const fs = require('node:fs');
const { contentTypeOf } = require('./files');

// Parses a Range header against a file size. Returns:
//   undefined            no usable header: answer with the whole file
//   { start, end }       inclusive byte range to send with 206
//   { unsatisfiable }    answer 416
// Malformed headers and multi-range requests are ignored (the whole file is
// sent), as HTTP allows.
function parseRange(header, size) {
  if (typeof header !== 'string') return undefined;
  const m = /^\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*$/i.exec(header);
  if (!m) return undefined;
  const [, first, last] = m;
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

// Sends `file` (already resolved inside the library) for GET and HEAD.
function sendFile(req, res, file, stat) {
  const size = stat.size;
  const headers = {
    'Content-Type': contentTypeOf(file),
    'Accept-Ranges': 'bytes',
    'Last-Modified': stat.mtime.toUTCString(),
    'Cache-Control': 'no-cache',
  };
  const range = parseRange(req.headers.range, size);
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
  const stream = fs.createReadStream(file, { start, end });
  stream.on('error', () => res.destroy());
  res.on('close', () => stream.destroy());
  stream.pipe(res);
}

module.exports = { parseRange, sendFile };
