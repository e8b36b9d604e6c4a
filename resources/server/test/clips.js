'use strict';
// Tiny generated videos for the conversion tests, and ffprobe readings of them.

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const FFMPEG = '/usr/bin/ffmpeg';
const FFPROBE = '/usr/bin/ffprobe';
const haveFfmpeg = fs.existsSync(FFMPEG) && fs.existsSync(FFPROBE);

// Writes a clip of `seconds` test picture (and a tone unless audio is null).
// subtitles: add one SubRip track; chapters: two chapters and a title.
function makeClip(file, { seconds = 1, video = 'libx264', audio = 'aac', audioChannels = 2, size = '128x96', subtitles = false, chapters = false } = {}) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const args = ['-v', 'error', '-y', '-f', 'lavfi', '-i', `testsrc=size=${size}:rate=15:duration=${seconds}`];
  let next = 1;
  const maps = ['-map', '0:v'];
  if (audio) {
    args.push('-f', 'lavfi', '-i', `sine=frequency=440:duration=${seconds}`);
    maps.push('-map', `${next++}:a`);
  }
  if (subtitles) {
    const srt = `${file}.srt`;
    fs.writeFileSync(srt, `1\n00:00:00,100 --> 00:00:00,600\nHello\n`);
    args.push('-i', srt);
    maps.push('-map', `${next++}:s`);
  }
  if (chapters) {
    const meta = `${file}.meta`;
    const half = Math.round((seconds * 1000) / 2);
    fs.writeFileSync(meta, `;FFMETADATA1\ntitle=Test Card\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=${half}\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=${half}\nEND=${seconds * 1000}\ntitle=Two\n`);
    args.push('-i', meta, '-map_metadata', String(next), '-map_chapters', String(next));
    next++;
  }
  args.push(...maps, '-c:v', video);
  if (video === 'libx264') args.push('-preset', 'ultrafast', '-pix_fmt', 'yuv420p');
  if (audio) args.push('-c:a', audio, '-ac', String(audioChannels));
  if (subtitles) args.push('-c:s', 'srt');
  args.push(file);
  execFileSync(FFMPEG, args);
  fs.rmSync(`${file}.srt`, { force: true });
  fs.rmSync(`${file}.meta`, { force: true });
  return file;
}

function probe(file) {
  return JSON.parse(execFileSync(FFPROBE, ['-v', 'error', '-show_format', '-show_streams', '-show_chapters', '-of', 'json', file], { encoding: 'utf8' }));
}

// The MD5 of one stream's packets: equal for a stream copied and not re-encoded.
function streamHash(file, spec) {
  return execFileSync(FFMPEG, ['-v', 'error', '-i', file, '-map', `0:${spec}`, '-c', 'copy', '-f', 'md5', '-'], { encoding: 'utf8' }).trim();
}

module.exports = { FFMPEG, FFPROBE, haveFfmpeg, makeClip, probe, streamHash };
