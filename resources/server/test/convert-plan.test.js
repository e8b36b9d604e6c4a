'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { planFor, checkCopy } = require('../lib/convert/formats');

const ISO = 'mov,mp4,m4a,3gp,3g2,mj2';
function info(formatName, ...streams) {
  return { format: { format_name: formatName, duration: '10.0' }, streams: streams.map((s, index) => ({ index, ...s })) };
}
const v = (codec_name, extra = {}) => ({ codec_type: 'video', codec_name, ...extra });
const a = (codec_name, channels = 2) => ({ codec_type: 'audio', codec_name, channels });
const s = (codec_name) => ({ codec_type: 'subtitle', codec_name });

// Reads the codec option ffmpeg gets for one output stream kind ("v", "a:1", "s").
function codec(args, spec) {
  const i = args.indexOf(`-c:${spec}`);
  return i < 0 ? undefined : args[i + 1];
}

test('what plays on the TV is left alone; the rest gets the cheapest plan', () => {
  const cases = [
    // [name, ffprobe reading, path, expected]
    ['MP4 with H.264 and AAC', info(ISO, v('h264'), a('aac')), 'a/x.mp4', { plays: true }],
    ['MOV with HEVC and E-AC-3', info(ISO, v('hevc'), a('eac3')), 'a/x.mov', { plays: true }],
    ['M4V without audio', info(ISO, v('h264')), 'a/x.m4v', { plays: true }],
    ['cover art does not count as the video', info(ISO, v('h264'), a('ac3'), v('mjpeg', { disposition: { attached_pic: 1 } })), 'x.mp4', { plays: true }],
    ['MKV with H.264 and AAC: remux', info('matroska,webm', v('h264'), a('aac')), 'a/x.mkv', { target: 'a/x.mp4', remux: true, v: 'copy', a0: 'copy' }],
    ['MKV with HEVC: remux tagged hvc1', info('matroska,webm', v('hevc'), a('ac3')), 'x.mkv', { target: 'x.mp4', remux: true, v: 'copy', hvc1: true }],
    ['AVI with MPEG-4 and MP3: both encoded', info('avi', v('mpeg4'), a('mp3')), 'x.avi', { target: 'x.mp4', remux: false, v: 'libx264', a0: 'aac', ac0: '2' }],
    ['MP4 with MP3 audio: only the audio, same name', info(ISO, v('h264'), a('mp3')), 'x.mp4', { target: 'x.mp4', remux: false, v: 'copy', a0: 'aac' }],
    ['5.1 DTS becomes 5.1 AAC, the AC-3 track is copied', info('matroska,webm', v('h264'), a('dts', 6), a('ac3', 6)), 'x.mkv', { target: 'x.mp4', v: 'copy', a0: 'aac', ac0: '6', a1: 'copy' }],
    ['an MP4 name on a Matroska file', info('matroska,webm', v('h264'), a('aac')), 'x.mp4', { target: 'x.mp4', remux: true }],
    ['WebM with VP9 and Opus', info('matroska,webm', v('vp9'), a('opus')), 'x.webm', { target: 'x.mp4', v: 'libx264', a0: 'aac' }],
    ['no video at all', info('mp3', a('mp3')), 'x.avi', { unconvertible: 'no video stream' }],
  ];
  for (const [name, reading, rel, want] of cases) {
    const plan = planFor(reading, rel);
    if (want.plays) {
      assert.deepEqual(plan, { plays: true }, name);
      continue;
    }
    assert.equal(plan.plays, false, name);
    if (want.unconvertible) {
      assert.equal(plan.unconvertible, want.unconvertible, name);
      continue;
    }
    assert.equal(plan.target, want.target, name);
    if ('remux' in want) assert.equal(plan.remux, want.remux, name);
    if (want.v) assert.equal(codec(plan.args, 'v'), want.v, name);
    if (want.a0) assert.equal(codec(plan.args, 'a:0'), want.a0, name);
    if (want.a1) assert.equal(codec(plan.args, 'a:1'), want.a1, name);
    if (want.ac0) assert.equal(plan.args[plan.args.indexOf('-ac:a:0') + 1], want.ac0, name);
    if (want.hvc1) assert.equal(plan.args[plan.args.indexOf('-tag:v') + 1], 'hvc1', name);
    // Chapters and metadata always come along.
    assert.ok(plan.args.includes('-map_chapters') && plan.args.includes('-map_metadata'), name);
  }
});

test('text subtitles are kept as MP4 timed text, picture subtitles are left out', () => {
  const plan = planFor(info('matroska,webm', v('h264'), a('aac'), s('subrip'), s('hdmv_pgs_subtitle'), s('ass')), 'x.mkv');
  const maps = plan.args.filter((_, i) => plan.args[i - 1] === '-map');
  assert.deepEqual(maps, ['0:0', '0:1', '0:2', '0:4']);
  assert.equal(codec(plan.args, 's'), 'mov_text');
});

test('a copy passes the check only at the source length, within 1 s or 1 %', () => {
  const read = (duration, streams = [v('h264')]) => ({ format: { duration: String(duration) }, streams });
  const cases = [
    [10, read(10.9), true],
    [10, read(11.2), false],
    [10, read(8.5), false],
    [3600, read(3635), true], // 1 % of an hour is 36 s
    [3600, read(3560), false],
    [10, read(10, [a('aac')]), false], // no video
    [10, { format: {}, streams: [v('h264')] }, false], // no duration
    [10, { error: 'Invalid data found when processing input' }, false],
  ];
  for (const [source, copy, ok] of cases) {
    const result = checkCopy(source, copy);
    assert.equal(result.ok, ok, `${source} s against ${JSON.stringify(copy)}`);
    if (!ok) assert.ok(result.reason.length > 0);
  }
  assert.match(checkCopy(10, { error: 'moov atom not found' }).reason, /moov atom not found/);
});
