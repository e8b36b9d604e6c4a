'use strict';
// What a video needs to play on the TV, read from ffprobe: the container must be
// MP4, M4V or MOV, the video H.264 or HEVC, the audio (if any) AAC, AC-3 or
// E-AC-3. The plan is the cheapest ffmpeg run that gets there: streams that
// already play are copied, only the others are encoded.

const { execFile } = require('node:child_process');
const path = require('node:path');
const { toolEnvironment } = require('../childenv');
const { lowPriority } = require('../lowpriority');

const PROBE_TIMEOUT_MS = 30000;
const TV_CONTAINERS = new Set(['mp4', 'm4v', 'mov']);
const TV_VIDEO = new Set(['h264', 'hevc']);
const TV_AUDIO = new Set(['aac', 'ac3', 'eac3']);
// Text subtitles become MP4's own timed text; picture subtitles have no place in MP4.
const TEXT_SUBTITLES = new Set(['mov_text', 'subrip', 'srt', 'ass', 'ssa', 'webvtt', 'text']);

// Resolves to the parsed ffprobe answer, or { error } with ffprobe's last line.
function probeStreams(ffprobe, file, { timeoutMs = PROBE_TIMEOUT_MS } = {}) {
  return new Promise((resolve) => {
    if (!ffprobe) return resolve({ error: 'ffprobe not found' });
    const args = ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', `file:${file}`];
    // Reading the formats of a big library takes a while; serving goes first.
    execFile(...lowPriority(ffprobe, args), { timeout: timeoutMs, killSignal: 'SIGKILL', maxBuffer: 4 * 1024 * 1024, env: toolEnvironment() }, (err, stdout, stderr) => {
      if (err) return resolve({ error: lastLine(stderr) || (err.killed ? 'ffprobe took too long' : err.message) });
      try {
        const info = JSON.parse(stdout);
        resolve({ format: info.format || {}, streams: Array.isArray(info.streams) ? info.streams : [] });
      } catch {
        resolve({ error: 'ffprobe gave no answer' });
      }
    });
  });
}

function lastLine(text) {
  const lines = String(text || '').split(/\r?\n/).map((l) => l.trim()).filter(Boolean);
  return lines.length ? lines[lines.length - 1] : '';
}

function durationOf(info) {
  const d = Number.parseFloat(info && info.format && info.format.duration);
  return Number.isFinite(d) && d > 0 ? d : undefined;
}

function extensionOf(rel) {
  return path.posix.extname(rel).slice(1).toLowerCase();
}

// The file ffprobe read is one of the ISO media family (MP4, MOV, M4V share one demuxer).
function isIsoMedia(info) {
  return String(info.format.format_name || '').split(',').some((n) => n === 'mp4' || n === 'mov');
}

function videoStreams(info) {
  return info.streams.filter((s) => s.codec_type === 'video' && !(s.disposition && s.disposition.attached_pic));
}

// { plays: true } or { plays: false, target, remux, args, why } where args are
// ffmpeg's output options for this source, and target the library path of the
// converted copy (the name changes only in its extension).
function planFor(info, rel) {
  const ext = extensionOf(rel);
  const video = videoStreams(info);
  const audio = info.streams.filter((s) => s.codec_type === 'audio');
  const subtitles = info.streams.filter((s) => s.codec_type === 'subtitle');
  if (video.length === 0) return { plays: false, unconvertible: 'no video stream' };
  const containerOk = TV_CONTAINERS.has(ext) && isIsoMedia(info);
  const v = video[0];
  const videoOk = TV_VIDEO.has(v.codec_name);
  const audioOk = audio.map((a) => TV_AUDIO.has(a.codec_name));
  if (containerOk && videoOk && audioOk.every(Boolean)) return { plays: true };

  const keepExt = TV_CONTAINERS.has(ext);
  const target = keepExt ? rel : `${rel.slice(0, rel.length - ext.length - (ext ? 1 : 0))}.mp4`;
  const args = ['-map', `0:${v.index}`];
  for (const a of audio) args.push('-map', `0:${a.index}`);
  const keptSubs = subtitles.filter((s) => TEXT_SUBTITLES.has(s.codec_name));
  for (const s of keptSubs) args.push('-map', `0:${s.index}`);
  args.push('-map_metadata', '0', '-map_chapters', '0');
  if (videoOk) {
    args.push('-c:v', 'copy');
    // The TV's player takes HEVC in MP4 only under the "hvc1" tag.
    if (v.codec_name === 'hevc') args.push('-tag:v', 'hvc1');
  } else {
    args.push('-c:v', 'libx264', '-preset', 'medium', '-crf', '20', '-pix_fmt', 'yuv420p');
  }
  audio.forEach((a, i) => {
    if (audioOk[i]) {
      args.push(`-c:a:${i}`, 'copy');
    } else {
      const surround = Number(a.channels) >= 6;
      args.push(`-c:a:${i}`, 'aac', `-ac:a:${i}`, surround ? '6' : '2', `-b:a:${i}`, surround ? '384k' : '160k');
    }
  });
  if (keptSubs.length) args.push('-c:s', 'mov_text');
  args.push('-f', extensionOf(target) === 'mov' ? 'mov' : 'mp4');
  const remux = videoOk && audioOk.every(Boolean);
  const why = [!containerOk && 'container', !videoOk && `video ${v.codec_name}`, ...audio.filter((a, i) => !audioOk[i]).map((a) => `audio ${a.codec_name}`)].filter(Boolean);
  return { plays: false, target, remux, args, why: why.join(', ') };
}

// A converted copy is kept only when ffprobe reads it and its length matches the
// source's, within 1 s or 1 %, whichever is larger.
function checkCopy(sourceDuration, copyInfo) {
  if (copyInfo.error) return { ok: false, reason: `The converted copy can't be read: ${copyInfo.error}` };
  const copy = durationOf(copyInfo);
  if (copy === undefined) return { ok: false, reason: 'The converted copy has no duration' };
  if (videoStreams(copyInfo).length === 0) return { ok: false, reason: 'The converted copy has no video' };
  if (sourceDuration !== undefined) {
    const allowed = Math.max(1, sourceDuration * 0.01);
    if (Math.abs(copy - sourceDuration) > allowed) {
      return { ok: false, reason: `The converted copy is ${copy.toFixed(1)} s long, the original ${sourceDuration.toFixed(1)} s` };
    }
  }
  return { ok: true, duration: copy };
}

module.exports = { probeStreams, planFor, checkCopy, durationOf, lastLine, TV_CONTAINERS };
