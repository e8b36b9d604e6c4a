'use strict';
// The server's own pages: studio, setup steps, admin, upload, find and sign-in.
// Each takes a plain view of the library and the page's language (`lang`,
// see language.js) and returns an HTML string.

const { html, page, formatBytes, formatDuration, plural } = require('./html');
const { convertCard, CONVERT_SCRIPT } = require('./convert/page');
const { textTable, scriptTexts } = require('./language');

// The German addresses the user formally ("Sie").
const T = textTable('pages', {
  // Shared by the pages.
  videos: { en: (n) => plural(n, 'video', 'videos'), de: (n) => plural(n, 'Video', 'Videos') },
  channels: { en: (n) => plural(n, 'channel', 'channels'), de: (n) => plural(n, 'Kanal', 'Kanäle') },
  noChannels: { en: 'No channels yet.', de: 'Noch keine Kanäle.' },
  tuneIn: { en: 'Tune in', de: 'Einschalten' },
  video: { en: 'Video', de: 'Video' },
  size: { en: 'Size', de: 'Größe' },
  settings: { en: 'Settings', de: 'Einstellungen' },
  chooseFolder: { en: 'Choose a folder', de: 'Ordner auswählen' },
  noFolderYet: { en: 'No video folder is set yet.', de: 'Es ist noch kein Videoordner festgelegt.' },
  admin: { en: 'Admin', de: 'Verwaltung' },
  find: { en: 'Find', de: 'Suchen' },
  adminTitle: { en: 'Telvane Admin', de: 'Telvane-Verwaltung' },
  // The studio.
  webLibrary: { en: 'Web server library', de: 'Webserver-Bibliothek' },
  noWebLibrary: { en: 'No web server library is connected.', de: 'Es ist keine Webserver-Bibliothek verbunden.' },
  openSettings: { en: 'Open Settings', de: 'Einstellungen öffnen' },
  indexUnread: {
    en: (problem, stale) => `The library index couldn't be read (${problem})${stale ? '; showing the channels last read' : ''}.`,
    de: (problem, stale) => `Der Index der Bibliothek konnte nicht gelesen werden (${problem})${stale ? '; angezeigt werden die zuletzt gelesenen Kanäle' : ''}.`,
  },
  channelsHeading: { en: 'Channels', de: 'Kanäle' },
  videoFolder: { en: 'Video folder', de: 'Videoordner' },
  unreachable: {
    en: "The folder can't be reached right now. Connect its drive or share; the library is read again when it is back.",
    de: 'Der Ordner ist gerade nicht erreichbar. Schließen Sie sein Laufwerk an oder verbinden Sie seine Freigabe; die Bibliothek wird wieder eingelesen, sobald er zurück ist.',
  },
  reading: { en: ' · reading the folder…', de: ' · der Ordner wird eingelesen…' },
  rescan: { en: 'Rescan', de: 'Neu einlesen' },
  eachFolder: {
    en: 'Each folder at the top of the video folder is a channel; it plays its videos one after another, around the clock.',
    de: 'Jeder Ordner auf der obersten Ebene des Videoordners ist ein Kanal; er spielt seine Videos nacheinander ab, rund um die Uhr.',
  },
  allVideos: { en: 'All videos', de: 'Alle Videos' },
  // The setup steps.
  noFolder: { en: 'No video folder is set.', de: 'Es ist kein Videoordner festgelegt.' },
  folderUnreachable: {
    en: (root) => html`The folder <code>${root}</code> can't be reached right now.`,
    de: (root) => html`Der Ordner <code>${root}</code> ist gerade nicht erreichbar.`,
  },
  noVideosFound: {
    en: (root) => html`No videos were found in <code>${root}</code> yet. Add MP4, MKV, MOV, AVI, M4V or WebM files, then rescan.`,
    de: (root) => html`In <code>${root}</code> wurden noch keine Videos gefunden. Fügen Sie MP4-, MKV-, MOV-, AVI-, M4V- oder WebM-Dateien hinzu und lesen Sie den Ordner dann neu ein.`,
  },
  found: {
    en: (videos, root, channels) => html`<strong>${plural(videos, 'video', 'videos')}</strong> found in <code>${root}</code>, on <strong>${plural(channels, 'channel', 'channels')}</strong>.`,
    de: (videos, root, channels) => html`<strong>${plural(videos, 'Video', 'Videos')}</strong> in <code>${root}</code> gefunden, auf <strong>${plural(channels, 'Kanal', 'Kanälen')}</strong>.`,
  },
  allLoose: {
    en: 'All videos lie directly in the folder. Put them into folders: each folder at the top becomes a channel.',
    de: 'Alle Videos liegen direkt im Ordner. Legen Sie sie in Unterordner: Jeder Ordner auf der obersten Ebene wird zu einem Kanal.',
  },
  nextSteps: { en: 'Next steps', de: 'Nächste Schritte' },
  onTv: {
    en: (address) => html`On your Apple TV, open Telvane; it finds this server on its own. Or type <code>${address}</code>.`,
    de: (address) => html`Öffnen Sie Telvane auf Ihrem Apple TV; es findet diesen Server von selbst. Oder geben Sie <code>${address}</code> ein.`,
  },
  inBrowser: {
    en: () => html`In a browser on this network, open <a target="_blank" href="/player">the player</a> at the same address.`,
    de: () => html`Öffnen Sie in einem Browser in diesem Netzwerk <a target="_blank" href="/player">den Player</a> unter derselben Adresse.`,
  },
  newVideos: { en: 'New videos in the folder appear after a rescan:', de: 'Neue Videos im Ordner erscheinen, sobald er neu eingelesen wurde:' },
  rescanNow: { en: 'Rescan now', de: 'Jetzt neu einlesen' },
  goHome: { en: 'Go to Home', de: 'Zum Start' },
  chooseAnother: { en: 'Choose another folder', de: 'Anderen Ordner auswählen' },
  onAirTitle: { en: 'Telvane: your folder is on the air', de: 'Telvane: Ihr Ordner ist auf Sendung' },
  onAir: { en: 'Your folder is on the air', de: 'Ihr Ordner ist auf Sendung' },
  // The admin page.
  notReachable: { en: ' (not reachable)', de: ' (nicht erreichbar)' },
  notSet: { en: 'not set', de: 'nicht festgelegt' },
  library: { en: 'Library', de: 'Bibliothek' },
  catalog: { en: 'Catalog', de: 'Katalog' },
  catalogMemory: { en: 'kept in memory (the folder is read-only)', de: 'im Arbeitsspeicher (der Ordner ist schreibgeschützt)' },
  catalogDisk: { en: 'saved in the folder', de: 'im Ordner gespeichert' },
  catalogNone: { en: 'not saved yet', de: 'noch nicht gespeichert' },
  durations: { en: 'Durations', de: 'Laufzeiten' },
  measured: { en: 'measured with ffprobe', de: 'mit ffprobe gemessen' },
  nominal: { en: 'nominal (ffprobe not found)', de: 'angenommen (ffprobe nicht gefunden)' },
  conversion: { en: 'Conversion', de: 'Umwandlung' },
  noFfmpeg: { en: 'ffmpeg not found; nothing is converting', de: 'ffmpeg nicht gefunden; es wird nichts umgewandelt' },
  converting: { en: (finished, total) => `converting: ${finished} of ${total} done`, de: (finished, total) => `wandelt um: ${finished} von ${total} fertig` },
  elsewhereHere: { en: 'another server on this computer is converting in this folder', de: 'ein anderer Server auf diesem Computer wandelt in diesem Ordner um' },
  elsewhereHost: { en: (host) => `${host} is converting in this folder`, de: (host) => `„${host}“ wandelt in diesem Ordner um` },
  convertIdle: { en: 'ready; nothing is converting', de: 'bereit; es wird nichts umgewandelt' },
  notConnected: { en: 'not connected', de: 'nicht verbunden' },
  ai: { en: 'AI features', de: 'KI-Funktionen' },
  tmdb: { en: 'Movie details (TMDB)', de: 'Filmdetails (TMDB)' },
  configured: { en: 'configured', de: 'eingerichtet' },
  notConfigured: { en: 'not configured', de: 'nicht eingerichtet' },
  viewerPassword: { en: 'Viewer password', de: 'Zuschauerpasswort' },
  passwordOn: { en: 'on: viewers on the network sign in', de: 'an: Zuschauer im Netzwerk melden sich an' },
  passwordOff: { en: 'off', de: 'aus' },
  rescanLibrary: { en: 'Rescan library', de: 'Bibliothek neu einlesen' },
  addVideos: { en: 'Add videos', de: 'Videos hinzufügen' },
  originals: { en: 'Originals', de: 'Originale' },
  files: { en: (n) => plural(n, 'file', 'files'), de: (n) => plural(n, 'Datei', 'Dateien') },
  noneKept: { en: 'None kept.', de: 'Keine aufbewahrt.' },
  originalsAbout: {
    en: 'Your files as they were before converting, set aside in “Telvane Originals”. Nothing there is on a channel.',
    de: 'Ihre Dateien, wie sie vor dem Umwandeln waren, beiseitegelegt in „Telvane Originals“. Nichts davon läuft auf einem Kanal.',
  },
  deleteOriginals: { en: 'Delete originals…', de: 'Originale löschen…' },
  deleteConfirm: { en: "Delete the originals? This can't be undone.", de: 'Die Originale löschen? Das lässt sich nicht rückgängig machen.' },
  deleted: { en: 'Deleted.', de: 'Gelöscht.' },
  // Adding videos.
  copyInto: { en: 'Copy your video files into the video folder:', de: 'Kopieren Sie Ihre Videodateien in den Videoordner:' },
  putIntoFolders: {
    en: 'Put them into folders: each folder at the top becomes a channel. MP4, MKV, MOV, AVI, M4V and WebM files are found.',
    de: 'Legen Sie sie in Unterordner: Jeder Ordner auf der obersten Ebene wird zu einem Kanal. Gefunden werden MP4-, MKV-, MOV-, AVI-, M4V- und WebM-Dateien.',
  },
  rescanWhenDone: { en: "Rescan when you're done", de: 'Neu einlesen, wenn Sie fertig sind' },
  // Find.
  searchLibrary: { en: 'Search the library', de: 'Bibliothek durchsuchen' },
  lookItUp: { en: 'Look it up', de: 'Nachschlagen' },
  nothingFound: { en: 'Nothing found.', de: 'Nichts gefunden.' },
  // Signing in.
  signInTitle: { en: 'Telvane: sign in', de: 'Telvane: Anmelden' },
  signInToWatch: { en: 'Sign in to watch', de: 'Zum Zuschauen anmelden' },
  wrongPassword: { en: "That password isn't right.", de: 'Das Passwort ist nicht richtig.' },
  seconds: { en: (n) => plural(n, 'second', 'seconds'), de: (n) => plural(n, 'Sekunde', 'Sekunden') },
  minutes: { en: (n) => plural(n, 'minute', 'minutes'), de: (n) => plural(n, 'Minute', 'Minuten') },
  tooMany: { en: (wait) => `Too many wrong passwords. Try again in ${wait}.`, de: (wait) => `Zu viele falsche Passwörter. Versuchen Sie es in ${wait} erneut.` },
  signIn: { en: 'Sign in', de: 'Anmelden' },
});
const FIND_TEXT = scriptTexts(T, ['lookItUp', 'nothingFound']);

const playerLink = (query) => `/player?${new URLSearchParams(query)}`;

function channelCards(channels, source, lang) {
  const t = T[lang];
  if (channels.length === 0) return html`<p class="muted">${t.noChannels}</p>`;
  return html`<div class="grid">${channels.map(
    (c) => html`<div class="card"><strong>${c.name}</strong><div class="muted">${t.videos(c.videos.length)} · ${formatDuration(c.duration)}</div>
<p><a class="button primary" target="_blank" href="${playerLink({ source, channel: c.id })}">${t.tuneIn}</a></p></div>`
  )}</div>`;
}

function videoTableRow(v, lang) {
  return html`<tr><td><a target="_blank" href="${playerLink({ file: v.path })}">${v.path}</a></td><td class="num">${formatBytes(v.size, lang)}</td></tr>`;
}

function videoTable(videos, rows, lang) {
  const t = T[lang];
  if (videos.length === 0) return html``;
  return html`<table><tr><th>${t.video}</th><th class="num">${t.size}</th></tr>${rows || videos.map((v) => videoTableRow(v, lang))}</table>`;
}

// rows: optional, the rendered rows of local.videos (a big folder's are built in slices).
function studioPage({ lang, source, inApp, local, remote, rows, convert }) {
  const t = T[lang];
  if (source === 'remote') {
    const body = !remote.configured
      ? html`<h1>${t.webLibrary}</h1><p class="muted">${t.noWebLibrary}</p>${inApp ? html`<p><a class="button" href="tlapp://settings">${t.openSettings}</a></p>` : ''}`
      : html`<h1>${t.webLibrary}</h1><p class="muted">${remote.base}</p>
${remote.problem ? html`<div class="card bad">${t.indexUnread(remote.problem, remote.stale)}</div>` : ''}
<h2>${t.channelsHeading}</h2>${channelCards(remote.channels, 'remote', lang)}`;
    return page({ lang, title: 'Telvane Studio', inApp, body });
  }
  let body;
  if (!local.root) {
    body = html`<h1>${t.videoFolder}</h1><p class="muted">${t.noFolderYet}</p>${inApp ? html`<p><a class="button primary" href="tlapp://setup">${t.chooseFolder}</a></p>` : ''}`;
  } else if (!local.online) {
    body = html`<h1>${t.videoFolder}</h1><p><code>${local.root}</code></p><div class="card bad">${t.unreachable}</div>`;
  } else {
    body = html`<h1>${t.videoFolder}</h1><p><code>${local.root}</code></p>
<p class="muted">${t.videos(local.videos.length)} · ${t.channels(local.channels.length)} · ${formatBytes(local.bytes, lang)}${local.scanning ? t.reading : ''}</p>
<p><button onclick="tlRescan(this)" data-reload="1">${t.rescan}</button> <a class="button" target="_blank" href="/admin">${t.admin}</a> <a class="button" target="_blank" href="/admin/find">${t.find}</a><span class="status muted"></span></p>
${convertCard(convert, lang)}
<h2>${t.channelsHeading}</h2>${channelCards(local.channels, 'local', lang)}
<p class="muted">${t.eachFolder}</p>
<h2>${t.allVideos}</h2>${videoTable(local.videos, rows, lang)}`;
  }
  return page({ lang, title: 'Telvane Studio', inApp, body, script: convert ? CONVERT_SCRIPT : '' });
}

function setupPage({ lang, inApp, local, address, convert }) {
  const t = T[lang];
  let found;
  if (!local.root) found = html`<p>${t.noFolder}</p>`;
  else if (!local.online) found = html`<div class="card bad">${t.folderUnreachable(local.root)}</div>`;
  else if (local.videos.length === 0) found = html`<div class="card">${t.noVideosFound(local.root)}</div>`;
  else {
    found = html`<div class="card">${t.found(local.videos.length, local.root, local.channels.length)}</div>
${convertCard(convert, lang)}
${local.channels.length === 0 ? html`<div class="card">${t.allLoose}</div>` : channelCards(local.channels, 'local', lang)}`;
  }
  const steps = html`<h2>${t.nextSteps}</h2><ol>
<li>${t.onTv(address)}</li>
<li>${t.inBrowser()}</li>
<li>${t.newVideos} <button onclick="tlRescan(this)" data-reload="1">${t.rescanNow}</button><span class="status muted"></span></li>
</ol>`;
  const links = html`<p>${local.channels.length ? html`<a class="button primary" target="_blank" href="/player">${t.tuneIn}</a> ` : ''}${inApp ? html`<a class="button" href="tlapp://home">${t.goHome}</a> <a class="button" href="tlapp://setup">${t.chooseAnother}</a> <a class="button" href="tlapp://settings">${t.settings}</a>` : ''}</p>`;
  return page({ lang, title: t.onAirTitle, inApp, body: html`<h1>${t.onAir}</h1>${found}${steps}${links}`, script: convert ? CONVERT_SCRIPT : '' });
}

function conversionState(convert, t) {
  if (!convert.available) return t.noFfmpeg;
  if (convert.batch) return t.converting(convert.batch.finished, convert.batch.total);
  if (convert.elsewhere) return convert.elsewhere.here || !convert.elsewhere.host ? t.elsewhereHere : t.elsewhereHost(convert.elsewhere.host);
  return t.convertIdle;
}

function adminPage({ lang, inApp, local, originals, convert, services, remote }) {
  const t = T[lang];
  const catalog = { memory: t.catalogMemory, disk: t.catalogDisk }[local.catalogStore] || t.catalogNone;
  const rows = [
    [t.videoFolder, local.root ? `${local.root}${local.online ? '' : t.notReachable}` : t.notSet],
    [t.library, `${t.videos(local.videos.length)} · ${t.channels(local.channels.length)} · ${formatBytes(local.bytes, lang)}`],
    [t.catalog, catalog],
    [t.durations, services.ffprobe ? t.measured : t.nominal],
    [t.conversion, conversionState(convert, t)],
    [t.webLibrary, remote.configured ? remote.base : t.notConnected],
    [t.ai, services.ai ? t.configured : t.notConfigured],
    [t.tmdb, services.tmdb ? t.configured : t.notConfigured],
    [t.viewerPassword, services.viewerPassword ? t.passwordOn : t.passwordOff],
  ];
  // The confirmation goes to tlAction as JavaScript strings; the browser undoes
  // the attribute's escaping before the script reads them.
  const body = html`<h1>${t.admin}</h1>
<table>${rows.map(([k, v]) => html`<tr><th>${k}</th><td>${v}</td></tr>`)}</table>
<p><button onclick="tlRescan(this)" data-reload="1">${t.rescanLibrary}</button> <a class="button" href="/admin/upload">${t.addVideos}</a> <a class="button" href="/admin/find">${t.find}</a>${inApp ? html` <a class="button" href="tlapp://settings">${t.settings}</a>` : ''}<span class="status muted"></span></p>
<h2>${t.originals}</h2>
<div class="card"><p>${originals.files ? html`${t.files(originals.files)} · ${formatBytes(originals.bytes, lang)}` : t.noneKept}</p>
<p class="muted">${t.originalsAbout}</p>
${originals.files ? html`<p><code>${originals.folder}</code></p><p><button class="danger" data-reload="1" onclick="tlAction(this,'DELETE','/api/convert/originals',${JSON.stringify(t.deleteConfirm)},${JSON.stringify(t.deleted)})">${t.deleteOriginals}</button><span class="status muted"></span></p>` : ''}</div>`;
  return page({ lang, title: t.adminTitle, inApp, body });
}

function uploadPage({ lang, inApp, local }) {
  const t = T[lang];
  const body = html`<h1>${t.addVideos}</h1>
${local.root
    ? html`<div class="card"><p>${t.copyInto}</p><p><code>${local.root}</code></p>
<p class="muted">${t.putIntoFolders}</p>
<p><button class="primary" onclick="tlRescan(this)">${t.rescanWhenDone}</button><span class="status muted"></span></p></div>`
    : html`<div class="card"><p>${t.noFolderYet}</p>${inApp ? html`<p><a class="button primary" href="tlapp://setup">${t.chooseFolder}</a></p>` : ''}</div>`}`;
  return page({ lang, title: t.adminTitle, inApp, body });
}

const FIND_SCRIPT = `
const q = document.getElementById('q'), list = document.getElementById('results');
let videos = [];
function esc(s){ return String(s).replace(/[&<>"']/g, c => ({'&':'&amp;','<':'&lt;','>':'&gt;','"':'&quot;',"'":'&#39;'})[c]); }
function show(){
  const words = q.value.toLowerCase().split(/\\s+/).filter(Boolean);
  const hits = videos.filter(v => words.every(w => v.path.toLowerCase().includes(w))).slice(0, 200);
  list.innerHTML = hits.map(v => '<tr><td><a target="_blank" href="/player?file=' + encodeURIComponent(v.path) + '">' + esc(v.path) + '</a></td>'
    + '<td class="num"><a target="_blank" href="/api/find/link?q=' + encodeURIComponent(v.name.replace(/\\.[^.]+$/, '')) + '">' + esc(TEXT.lookItUp) + '</a></td></tr>').join('')
    || '<tr><td class="muted">' + esc(TEXT.nothingFound) + '</td></tr>';
}
fetch('/api/library').then(r => r.json()).then(j => { videos = j.videos; show(); });
q.addEventListener('input', show);`;

function findPage({ lang, inApp }) {
  const t = T[lang];
  const body = html`<h1>${t.find}</h1><p><input id="q" type="search" placeholder="${t.searchLibrary}" autofocus></p><table id="results"></table>`;
  return page({ lang, title: t.adminTitle, inApp, body, script: FIND_SCRIPT, texts: FIND_TEXT[lang] });
}

function waitText(seconds, t) {
  return seconds <= 90 ? t.seconds(seconds) : t.minutes(Math.ceil(seconds / 60));
}

// waitSeconds: set when this client tried too many wrong passwords.
function loginPage({ lang, next, wrong, waitSeconds = 0 }) {
  const t = T[lang];
  const body = html`<h1>${t.signInToWatch}</h1><div class="card"><form method="post" action="/login">
<input type="hidden" name="next" value="${next}"><p><input type="password" name="password" placeholder="${t.viewerPassword}" autofocus required></p>
${wrong ? html`<p class="bad">${t.wrongPassword}</p>` : ''}${waitSeconds ? html`<p class="bad">${t.tooMany(waitText(waitSeconds, t))}</p>` : ''}<p><button class="primary" type="submit">${t.signIn}</button></p></form></div>`;
  return page({ lang, title: t.signInTitle, inApp: false, body });
}

module.exports = { videoTableRow, studioPage, setupPage, adminPage, uploadPage, findPage, loginPage };
