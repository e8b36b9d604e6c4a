'use strict';
// The server's own pages: studio, setup steps, admin, upload, find and sign-in.
// Each takes a plain view of the library and returns an HTML string.

const { html, page, formatBytes, formatDuration, plural } = require('./html');
const { convertCard, CONVERT_SCRIPT } = require('./convert/page');

const playerLink = (query) => `/player?${new URLSearchParams(query)}`;

function channelCards(channels, source) {
  if (channels.length === 0) return html`<p class="muted">No channels yet.</p>`;
  return html`<div class="grid">${channels.map(
    (c) => html`<div class="card"><strong>${c.name}</strong><div class="muted">${plural(c.videos.length, 'video', 'videos')} · ${formatDuration(c.duration)}</div>
<p><a class="button primary" target="_blank" href="${playerLink({ source, channel: c.id })}">Tune in</a></p></div>`
  )}</div>`;
}

function videoTableRow(v) {
  return html`<tr><td><a target="_blank" href="${playerLink({ file: v.path })}">${v.path}</a></td><td class="num">${formatBytes(v.size)}</td></tr>`;
}

function videoTable(videos, rows) {
  if (videos.length === 0) return html``;
  return html`<table><tr><th>Video</th><th class="num">Size</th></tr>${rows || videos.map(videoTableRow)}</table>`;
}

// rows: optional, the rendered rows of local.videos (a big folder's are built in slices).
function studioPage({ source, inApp, local, remote, rows, convert }) {
  if (source === 'remote') {
    const body = !remote.configured
      ? html`<h1>Web server library</h1><p class="muted">No web server library is connected.</p>${inApp ? html`<p><a class="button" href="tlapp://settings">Open Settings</a></p>` : ''}`
      : html`<h1>Web server library</h1><p class="muted">${remote.base}</p>
${remote.problem ? html`<div class="card bad">The library index couldn't be read (${remote.problem})${remote.stale ? html`; showing the channels last read` : ''}.</div>` : ''}
<h2>Channels</h2>${channelCards(remote.channels, 'remote')}`;
    return page({ title: 'Telvane Studio', inApp, body });
  }
  let body;
  if (!local.root) {
    body = html`<h1>Video folder</h1><p class="muted">No video folder is set yet.</p>${inApp ? html`<p><a class="button primary" href="tlapp://setup">Choose a folder</a></p>` : ''}`;
  } else if (!local.online) {
    body = html`<h1>Video folder</h1><p><code>${local.root}</code></p><div class="card bad">The folder can't be reached right now. Connect its drive or share; the library is read again when it is back.</div>`;
  } else {
    body = html`<h1>Video folder</h1><p><code>${local.root}</code></p>
<p class="muted">${plural(local.videos.length, 'video', 'videos')} · ${plural(local.channels.length, 'channel', 'channels')} · ${formatBytes(local.bytes)}${local.scanning ? ' · reading the folder…' : ''}</p>
<p><button onclick="tlRescan(this)" data-reload="1">Rescan</button> <a class="button" target="_blank" href="/admin">Admin</a> <a class="button" target="_blank" href="/admin/find">Find</a><span class="status muted"></span></p>
${convertCard(convert)}
<h2>Channels</h2>${channelCards(local.channels, 'local')}
<p class="muted">Each folder at the top of the video folder is a channel; it plays its videos one after another, around the clock.</p>
<h2>All videos</h2>${videoTable(local.videos, rows)}`;
  }
  return page({ title: 'Telvane Studio', inApp, body, script: convert ? CONVERT_SCRIPT : '' });
}

function setupPage({ inApp, local, address, convert }) {
  let found;
  if (!local.root) found = html`<p>No video folder is set.</p>`;
  else if (!local.online) found = html`<div class="card bad">The folder <code>${local.root}</code> can't be reached right now.</div>`;
  else if (local.videos.length === 0) found = html`<div class="card">No videos were found in <code>${local.root}</code> yet. Add MP4, MKV, MOV, AVI, M4V or WebM files, then rescan.</div>`;
  else {
    found = html`<div class="card"><strong>${plural(local.videos.length, 'video', 'videos')}</strong> found in <code>${local.root}</code>, on <strong>${plural(local.channels.length, 'channel', 'channels')}</strong>.</div>
${convertCard(convert)}
${local.channels.length === 0 ? html`<div class="card">All videos lie directly in the folder. Put them into folders: each folder at the top becomes a channel.</div>` : channelCards(local.channels, 'local')}`;
  }
  const steps = html`<h2>Next steps</h2><ol>
<li>On your Apple TV, open Telvane; it finds this server on its own. Or type <code>${address}</code>.</li>
<li>In a browser on this network, open <a target="_blank" href="/player">the player</a> at the same address.</li>
<li>New videos in the folder appear after a rescan: <button onclick="tlRescan(this)" data-reload="1">Rescan now</button><span class="status muted"></span></li>
</ol>`;
  const links = html`<p>${local.channels.length ? html`<a class="button primary" target="_blank" href="/player">Tune in</a> ` : ''}${inApp ? html`<a class="button" href="tlapp://home">Go to Home</a> <a class="button" href="tlapp://setup">Choose another folder</a> <a class="button" href="tlapp://settings">Settings</a>` : ''}</p>`;
  return page({ title: 'Telvane: your folder is on the air', inApp, body: html`<h1>Your folder is on the air</h1>${found}${steps}${links}`, script: convert ? CONVERT_SCRIPT : '' });
}

function adminPage({ inApp, local, originals, convert, services, remote }) {
  const rows = [
    ['Video folder', local.root ? `${local.root}${local.online ? '' : ' (not reachable)'}` : 'not set'],
    ['Library', `${plural(local.videos.length, 'video', 'videos')} · ${plural(local.channels.length, 'channel', 'channels')} · ${formatBytes(local.bytes)}`],
    ['Catalog', local.catalogStore === 'memory' ? 'kept in memory (the folder is read-only)' : local.catalogStore === 'disk' ? 'saved in the folder' : 'not saved yet'],
    ['Durations', services.ffprobe ? 'measured with ffprobe' : 'nominal (ffprobe not found)'],
    ['Conversion', !convert.available ? 'ffmpeg not found; nothing is converting' : convert.batch ? `converting: ${convert.batch.finished} of ${convert.batch.total} done` : convert.elsewhere ? `${convert.elsewhere.here || !convert.elsewhere.host ? 'another server on this computer' : convert.elsewhere.host} is converting in this folder` : 'ready; nothing is converting'],
    ['Web server library', remote.configured ? remote.base : 'not connected'],
    ['AI features', services.ai ? 'configured' : 'not configured'],
    ['Movie details (TMDB)', services.tmdb ? 'configured' : 'not configured'],
    ['Viewer password', services.viewerPassword ? 'on: viewers on the network sign in' : 'off'],
  ];
  const body = html`<h1>Admin</h1>
<table>${rows.map(([k, v]) => html`<tr><th>${k}</th><td>${v}</td></tr>`)}</table>
<p><button onclick="tlRescan(this)" data-reload="1">Rescan library</button> <a class="button" href="/admin/upload">Add videos</a> <a class="button" href="/admin/find">Find</a>${inApp ? html` <a class="button" href="tlapp://settings">Settings</a>` : ''}<span class="status muted"></span></p>
<h2>Originals</h2>
<div class="card"><p>${originals.files ? html`${plural(originals.files, 'file', 'files')} · ${formatBytes(originals.bytes)}` : 'None kept.'}</p>
<p class="muted">Your files as they were before converting, set aside in “Telvane Originals”. Nothing there is on a channel.</p>
${originals.files ? html`<p><code>${originals.folder}</code></p><p><button class="danger" data-reload="1" onclick="tlAction(this,'DELETE','/api/convert/originals','Delete the originals? This can\\'t be undone.','Deleted.')">Delete originals…</button><span class="status muted"></span></p>` : ''}</div>`;
  return page({ title: 'Telvane Admin', inApp, body });
}

function uploadPage({ inApp, local }) {
  const body = html`<h1>Add videos</h1>
${local.root
    ? html`<div class="card"><p>Copy your video files into the video folder:</p><p><code>${local.root}</code></p>
<p class="muted">Put them into folders: each folder at the top becomes a channel. MP4, MKV, MOV, AVI, M4V and WebM files are found.</p>
<p><button class="primary" onclick="tlRescan(this)">Rescan when you're done</button><span class="status muted"></span></p></div>`
    : html`<div class="card"><p>No video folder is set yet.</p>${inApp ? html`<p><a class="button primary" href="tlapp://setup">Choose a folder</a></p>` : ''}</div>`}`;
  return page({ title: 'Telvane Admin', inApp, body });
}

const FIND_SCRIPT = `
const q = document.getElementById('q'), list = document.getElementById('results');
let videos = [];
function esc(s){ return String(s).replace(/[&<>"']/g, c => ({'&':'&amp;','<':'&lt;','>':'&gt;','"':'&quot;',"'":'&#39;'})[c]); }
function show(){
  const words = q.value.toLowerCase().split(/\\s+/).filter(Boolean);
  const hits = videos.filter(v => words.every(w => v.path.toLowerCase().includes(w))).slice(0, 200);
  list.innerHTML = hits.map(v => '<tr><td><a target="_blank" href="/player?file=' + encodeURIComponent(v.path) + '">' + esc(v.path) + '</a></td>'
    + '<td class="num"><a target="_blank" href="/api/find/link?q=' + encodeURIComponent(v.name.replace(/\\.[^.]+$/, '')) + '">Look it up</a></td></tr>').join('')
    || '<tr><td class="muted">Nothing found.</td></tr>';
}
fetch('/api/library').then(r => r.json()).then(j => { videos = j.videos; show(); });
q.addEventListener('input', show);`;

function findPage({ inApp }) {
  const body = html`<h1>Find</h1><p><input id="q" type="search" placeholder="Search the library" autofocus></p><table id="results"></table>`;
  return page({ title: 'Telvane Admin', inApp, body, script: FIND_SCRIPT });
}

function waitText(seconds) {
  return seconds <= 90 ? plural(seconds, 'second', 'seconds') : plural(Math.ceil(seconds / 60), 'minute', 'minutes');
}

// waitSeconds: set when this client tried too many wrong passwords.
function loginPage({ next, wrong, waitSeconds = 0 }) {
  const body = html`<h1>Sign in to watch</h1><div class="card"><form method="post" action="/login">
<input type="hidden" name="next" value="${next}"><p><input type="password" name="password" placeholder="Viewer password" autofocus required></p>
${wrong ? html`<p class="bad">That password isn't right.</p>` : ''}${waitSeconds ? html`<p class="bad">Too many wrong passwords. Try again in ${waitText(waitSeconds)}.</p>` : ''}<p><button class="primary" type="submit">Sign in</button></p></form></div>`;
  return page({ title: 'Telvane: sign in', inApp: false, body });
}

module.exports = { videoTableRow, studioPage, setupPage, adminPage, uploadPage, findPage, loginPage };
