'use strict';
// The conversion card of the studio and setup pages: how many videos need
// readying, the batch with its file in progress, failures with their reason,
// Stop, and the kept originals with "Put back". While a batch runs the card
// redraws itself every two seconds from "/studio/convert".

const { html, plural } = require('../html');
const { textTable } = require('../language');

const percent = (fraction) => Math.floor(Math.max(0, Math.min(1, fraction || 0)) * 100);

// German sets a percentage apart from its figure, by a space that never breaks.
const T = textTable('conversion card', {
  heading: { en: 'Ready for Apple TV', de: 'Bereit für Apple TV' },
  percent: { en: (n) => `${n}%`, de: (n) => `${n}\u00a0%` },
  converting: {
    en: (finished, total) => `Converting for Apple TV · ${finished} of ${total} done`,
    de: (finished, total) => `Umwandeln für Apple TV · ${finished} von ${total} fertig`,
  },
  now: {
    en: (path, progress, left) => html`Now: <code>${path}</code> · ${progress} · ${plural(left, 'video', 'videos')} left`,
    de: (path, progress, left) => html`Jetzt: <code>${path}</code> · ${progress} · noch ${plural(left, 'Video', 'Videos')}`,
  },
  stop: { en: 'Stop', de: 'Stoppen' },
  stopping: {
    en: 'Stopping keeps the ones already done; the one in progress is discarded.',
    de: 'Beim Stoppen bleiben die fertigen Videos erhalten; das gerade umgewandelte wird verworfen.',
  },
  failedHeading: { en: "Couldn't convert", de: 'Umwandlung fehlgeschlagen' },
  tryAgain: { en: 'Try again', de: 'Erneut versuchen' },
  unfinishedHeading: { en: "Couldn't finish converting", de: 'Umwandlung nicht abgeschlossen' },
  unfinishedAbout: {
    en: 'The original of each is safe, set aside, and is not deleted with the other originals. The server tries again at its next start and before its next conversion.',
    de: 'Das Original jedes dieser Videos ist sicher beiseitegelegt und wird nicht mit den anderen Originalen gelöscht. Der Server versucht es bei seinem nächsten Start und vor der nächsten Umwandlung erneut.',
  },
  elsewhereHere: {
    en: 'Another Telvane server on this computer is converting videos in this folder. This server converts once it has finished.',
    de: 'Ein anderer Telvane-Server auf diesem Computer wandelt gerade Videos in diesem Ordner um. Dieser Server wandelt um, sobald jener fertig ist.',
  },
  elsewhereHost: {
    en: (host) => `The computer “${host}” is converting videos in this folder. This server converts once it has finished.`,
    de: (host) => `Der Computer „${host}“ wandelt gerade Videos in diesem Ordner um. Dieser Server wandelt um, sobald er fertig ist.`,
  },
  keptHeading: { en: 'Originals kept', de: 'Aufbewahrte Originale' },
  keptAbout: {
    en: 'Your files as they were before converting, set aside in “Telvane Originals”. Putting one back removes its converted copy.',
    de: 'Ihre Dateien, wie sie vor dem Umwandeln waren, beiseitegelegt in „Telvane Originals“. Wird eine zurückgelegt, wird ihre umgewandelte Kopie entfernt.',
  },
  putBack: { en: 'Put back', de: 'Zurücklegen' },
  noTools: { en: 'Converting needs ffmpeg and ffprobe, which were not found.', de: 'Zum Umwandeln werden ffmpeg und ffprobe gebraucht, die nicht gefunden wurden.' },
  checking: { en: 'Checking which videos play on Apple TV…', de: 'Es wird geprüft, welche Videos auf Apple TV laufen…' },
  needed: {
    en: (n) => `${plural(n, 'video needs', 'videos need')} readying for Apple TV. The streams that already play are copied, so most take seconds.`,
    de: (n) => `${plural(n, 'Video muss', 'Videos müssen')} für Apple TV vorbereitet werden. Spuren, die dort schon laufen, werden nur kopiert; die meisten dauern daher nur Sekunden.`,
  },
  readyThem: { en: 'Ready them for Apple TV', de: 'Für Apple TV vorbereiten' },
  allPlay: { en: 'Every video plays on Apple TV.', de: 'Alle Videos laufen auf Apple TV.' },
});

function jsonArg(value) {
  return JSON.stringify(JSON.stringify(value));
}

function batchView(b, active, t) {
  const current = b.current;
  return html`<p><strong>${t.converting(b.finished, b.total)}</strong> · ${t.percent(percent(b.progress))}</p>
<p><progress max="100" value="${percent(b.progress)}" style="width:100%"></progress></p>
${current ? html`<p class="muted">${t.now(current.path, t.percent(percent(current.progress)), active)}</p>` : ''}
<p><button class="danger" onclick="tlConvert(this,'DELETE','/api/convert')">${t.stop}</button><span class="status muted"></span></p>
<p class="muted">${t.stopping}</p>`;
}

function failuresView(failed, t) {
  if (!failed.length) return html``;
  return html`<h3>${t.failedHeading}</h3><table>${failed.map(
    (f) => html`<tr><td><code>${f.path}</code><div class="bad">${f.reason}</div></td><td class="num"><button onclick='tlConvert(this,"POST","/api/convert",${jsonArg({ paths: [f.path] })})'>${t.tryAgain}</button><span class="status muted"></span></td></tr>`
  )}</table>`;
}

// Interrupted conversions that could not be finished at the last start:
// their original is set aside and must not be taken for a spare one.
function unfinishedView(unfinished, t) {
  if (!unfinished || !unfinished.length) return html``;
  return html`<h3>${t.unfinishedHeading}</h3><p class="muted">${t.unfinishedAbout}</p><table>${unfinished.map(
    (u) => html`<tr><td><code>${u.path}</code><div class="bad">${u.reason}</div></td></tr>`
  )}</table>`;
}

// Which computer converts in this folder, when it is not this server.
function elsewhereView(elsewhere, t) {
  return html`<p>${elsewhere.here || !elsewhere.host ? t.elsewhereHere : t.elsewhereHost(elsewhere.host)}</p>`;
}

function originalsView(kept, t) {
  if (!kept.length) return html``;
  return html`<h3>${t.keptHeading}</h3><p class="muted">${t.keptAbout}</p>
<table>${kept.map(
    (e) => html`<tr><td><code>${e.original}</code></td><td class="num"><button onclick='tlConvert(this,"POST","/api/convert/putback",${jsonArg({ path: e.original })})'>${t.putBack}</button><span class="status muted"></span></td></tr>`
  )}</table>`;
}

function convertCardBody(convert, kept, lang) {
  const t = T[lang];
  let main;
  const live = convert.batch || convert.checking || convert.elsewhere ? html`<span data-live hidden></span>` : html``;
  if (!convert.available) main = html`<p class="muted">${t.noTools}</p>`;
  else if (convert.batch) main = batchView(convert.batch, convert.active, t);
  else if (convert.elsewhere) main = elsewhereView(convert.elsewhere, t);
  else if (convert.checking && convert.needed === 0) main = html`<p class="muted">${t.checking}</p>`;
  else if (convert.needed > 0) {
    main = html`<p>${t.needed(convert.needed)}</p>
<p><button class="primary" onclick="tlConvert(this,'POST','/api/convert',null)">${t.readyThem}</button><span class="status muted"></span></p>`;
  } else main = html`<p class="muted">${t.allPlay}</p>`;
  return html`${live}${main}${unfinishedView(convert.unfinished, t)}${failuresView(convert.failed, t)}${originalsView(kept, t)}`;
}

// Its messages are the frame's, which every page hands its scripts (see html.js).
const CONVERT_SCRIPT = `
function tlConvert(btn, method, url, body){
  const out = btn.parentNode.querySelector('.status'); btn.disabled = true;
  fetch(url, {method, headers:{'Content-Type':'application/json'}, body: method === 'POST' ? (body || '{}') : undefined})
    .then(r => r.json().then(j => ({ok: r.ok, j})))
    .then(({ok, j}) => { if (!ok && out) out.textContent = j.message || TEXT.failed; tlConvertRedraw(); })
    .catch(() => { if (out) out.textContent = TEXT.noAnswer; })
    .finally(() => { btn.disabled = false; });
}
function tlConvertRedraw(){
  const card = document.getElementById('tl-convert'); if (!card) return;
  fetch('/studio/convert').then(r => r.text()).then(t => {
    card.innerHTML = t;
    clearTimeout(window.tlConvertTimer);
    if (card.querySelector('[data-live]')) window.tlConvertTimer = setTimeout(tlConvertRedraw, 2000);
  }).catch(() => {});
}
if (document.querySelector('#tl-convert [data-live]')) window.tlConvertTimer = setTimeout(tlConvertRedraw, 2000);`;

// The card with its heading, for a page; `view` is { convert, kept } or undefined.
function convertCard(view, lang) {
  if (!view) return html``;
  return html`<h2>${T[lang].heading}</h2><div class="card" id="tl-convert">${convertCardBody(view.convert, view.kept, lang)}</div>`;
}

module.exports = { convertCard, convertCardBody, CONVERT_SCRIPT, percent };
