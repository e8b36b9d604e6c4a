'use strict';
// The player: tunes in to a channel at the right video and offset (on the wall
// clock, as the server reckons it), or plays one file. Media comes with range requests.

const { html, page, scriptJson, formatBytes } = require('./html');
const { textTable, scriptTexts } = require('./language');

const T = textTable('player', {
  play: { en: 'Play', de: 'Abspielen' },
  tuningIn: { en: 'Tuning in…', de: 'Wird eingeschaltet…' },
  channels: { en: 'Channels', de: 'Kanäle' },
  webChannels: { en: 'Channels on the web server', de: 'Kanäle auf dem Webserver' },
  videos: { en: 'Videos', de: 'Videos' },
  video: { en: 'Video', de: 'Video' },
  channel: { en: 'Channel', de: 'Kanal' },
  size: { en: 'Size', de: 'Größe' },
  noVideos: { en: 'No videos in the folder yet.', de: 'Noch keine Videos im Ordner.' },
  // What the player's script shows.
  offAir: { en: 'This channel is off the air.', de: 'Dieser Kanal ist nicht auf Sendung.' },
  upNext: { en: 'Up next: {name}', de: 'Als Nächstes: {name}' },
  nothingOnAir: { en: 'Nothing on the air yet.', de: 'Noch nichts auf Sendung.' },
});
const SCRIPT_TEXT = scriptTexts(T, ['offAir', 'upNext', 'nothingOnAir']);

const PLAYER_STYLE = `
.screen{background:#000;border-radius:10px;overflow:hidden;position:relative}video{width:100%;max-height:70vh;display:block;background:#000}
#tap{position:absolute;inset:0;display:none;align-items:center;justify-content:center;background:rgba(0,0,0,.45)}
.chips{display:flex;flex-wrap:wrap;gap:8px}.chips button.on{background:var(--accent);color:#fff;border-color:var(--accent)}
.videos td a{text-decoration:none}.videos tr.on td{background:rgba(74,158,255,.14)}.videos tr.on td a{font-weight:600}`;

const PLAYER_SCRIPT = `
const video = document.getElementById('video'), title = document.getElementById('title'), next = document.getElementById('next'), tap = document.getElementById('tap');
const params = new URLSearchParams(location.search);
const source = params.get('source') === 'remote' ? 'remote' : 'local';
let channel = params.get('channel'), lastIndex = -1;

function start(seek){
  video.addEventListener('loadedmetadata', function once(){
    video.removeEventListener('loadedmetadata', once);
    if (seek > 0 && (!isFinite(video.duration) || seek < video.duration)) video.currentTime = seek;
  });
  video.play().then(() => { tap.style.display = 'none'; }).catch(() => { tap.style.display = 'flex'; });
}
tap.querySelector('button').onclick = () => { video.play(); tap.style.display = 'none'; };

async function tune(id, afterEnd){
  channel = id;
  document.querySelectorAll('.chips button').forEach(b => b.classList.toggle('on', b.dataset.id === id));
  const asked = Date.now();
  const r = await fetch('/api/channels/' + encodeURIComponent(id) + '/now?source=' + source);
  if (r.status === 401) { location.href = '/login?next=' + encodeURIComponent(location.pathname + location.search); return; }
  if (!r.ok) { title.textContent = TEXT.offAir; return; }
  const now = await r.json();
  // A video shorter than its nominal length ends before the clock moves on: go to the next one.
  const skip = afterEnd && now.index === lastIndex ? 1 : 0;
  const playing = [now.video].concat(now.upcoming);
  const v = playing[skip], n = playing[skip + 1];
  lastIndex = (now.index + skip) % now.count;
  title.textContent = now.channel.name + ' · ' + v.name;
  next.textContent = now.count > 1 ? TEXT.upNext.replace('{name}', () => n.name) : '';
  video.src = v.url;
  start(skip ? 0 : now.offset + (Date.now() - asked) / 2000);
}

video.addEventListener('ended', () => { if (channel) tune(channel, true); });

const picks = INITIAL.channels;
document.getElementById('chips').innerHTML = '';
for (const c of picks) {
  const b = document.createElement('button');
  b.textContent = c.name; b.dataset.id = c.id; b.onclick = () => tune(c.id, false);
  document.getElementById('chips').appendChild(b);
}
if (params.get('file')) {
  const file = params.get('file');
  title.textContent = file.split('/').pop();
  video.src = '/media/' + file.split('/').map(encodeURIComponent).join('/');
  start(0);
} else if (channel || picks.length) {
  tune(channel || picks[0].id, false);
} else {
  title.textContent = TEXT.nothingOnAir;
}`;

// One row per video of the folder, each a link that plays that file here.
function videoRow(v, on, lang) {
  const folder = v.path.includes('/') ? v.path.slice(0, v.path.indexOf('/')) : '';
  return html`<tr${on ? html` class="on" aria-current="true"` : ''}><td><a href="/player?${new URLSearchParams({ file: v.path }).toString()}">${v.name}</a></td><td class="muted">${folder}</td><td class="num">${formatBytes(v.size, lang)}</td></tr>`;
}

// rows: the videos' rows already rendered (a big folder's are built in slices).
function videoList(videos, playing, rows, lang) {
  const t = T[lang];
  if (videos.length === 0) return html`<p class="muted">${t.noVideos}</p>`;
  return html`<table class="videos"><tr><th>${t.video}</th><th>${t.channel}</th><th class="num">${t.size}</th></tr>${rows || videos.map((v) => videoRow(v, v.path === playing, lang))}</table>`;
}

// channels: [{ id, name }] of the source, shown as buttons to switch between;
// videos: [{ name, path, size }] of the local folder (none for the web library), `playing` the file asked for;
// rows: optional, the rendered rows of `videos`.
function playerPage({ lang, inApp, channels, source, videos = [], playing = null, rows }) {
  const t = T[lang];
  const body = html`<style>${PLAYER_STYLE}</style>
<div class="screen"><video id="video" controls playsinline preload="auto"></video><div id="tap"><button class="primary">${t.play}</button></div></div>
<h1 id="title" style="margin-top:14px">${t.tuningIn}</h1><p class="muted" id="next"></p>
<h2>${source === 'remote' ? t.webChannels : t.channels}</h2><div class="chips" id="chips"></div>
${source === 'local' ? html`<h2>${t.videos}</h2>${videoList(videos, playing, rows, lang)}` : ''}`;
  return page({ lang, title: 'Telvane Player', inApp, body, texts: SCRIPT_TEXT[lang], script: `const INITIAL = ${scriptJson({ channels }).text};${PLAYER_SCRIPT}` });
}

module.exports = { playerPage, videoRow };
