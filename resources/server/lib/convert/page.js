'use strict';
// The conversion card of the studio and setup pages: how many videos need
// readying, the batch with its file in progress, failures with their reason,
// Stop, and the kept originals with "Put back". While a batch runs the card
// redraws itself every two seconds from "/studio/convert".

const { html, plural } = require('../html');

const percent = (fraction) => Math.floor(Math.max(0, Math.min(1, fraction || 0)) * 100);

function jsonArg(value) {
  return JSON.stringify(JSON.stringify(value));
}

function batchView(b, active) {
  const current = b.current;
  return html`<p><strong>Converting for Apple TV · ${b.finished} of ${b.total} done</strong> · ${percent(b.progress)}%</p>
<p><progress max="100" value="${percent(b.progress)}" style="width:100%"></progress></p>
${current ? html`<p class="muted">Now: <code>${current.path}</code> · ${percent(current.progress)}% · ${plural(active, 'video', 'videos')} left</p>` : ''}
<p><button class="danger" onclick="tlConvert(this,'DELETE','/api/convert')">Stop</button><span class="status muted"></span></p>
<p class="muted">Stopping keeps the ones already done; the one in progress is discarded.</p>`;
}

function failuresView(failed) {
  if (!failed.length) return html``;
  return html`<h3>Couldn't convert</h3><table>${failed.map(
    (f) => html`<tr><td><code>${f.path}</code><div class="bad">${f.reason}</div></td><td class="num"><button onclick='tlConvert(this,"POST","/api/convert",${jsonArg({ paths: [f.path] })})'>Try again</button><span class="status muted"></span></td></tr>`
  )}</table>`;
}

// Interrupted conversions that could not be finished at the last start:
// their original is set aside and must not be taken for a spare one.
function unfinishedView(unfinished) {
  if (!unfinished || !unfinished.length) return html``;
  return html`<h3>Couldn't finish converting</h3><p class="muted">The original of each is safe, set aside, and is not deleted with the other originals. The server tries again at its next start and before its next conversion.</p><table>${unfinished.map(
    (u) => html`<tr><td><code>${u.path}</code><div class="bad">${u.reason}</div></td></tr>`
  )}</table>`;
}

// Which computer converts in this folder, when it is not this server.
function elsewhereView(elsewhere) {
  const who = elsewhere.here || !elsewhere.host ? 'Another Telvane server on this computer' : html`The computer “${elsewhere.host}”`;
  return html`<p>${who} is converting videos in this folder. This server converts once it has finished.</p>`;
}

function originalsView(kept) {
  if (!kept.length) return html``;
  return html`<h3>Originals kept</h3><p class="muted">Your files as they were before converting, set aside in “Telvane Originals”. Putting one back removes its converted copy.</p>
<table>${kept.map(
    (e) => html`<tr><td><code>${e.original}</code></td><td class="num"><button onclick='tlConvert(this,"POST","/api/convert/putback",${jsonArg({ path: e.original })})'>Put back</button><span class="status muted"></span></td></tr>`
  )}</table>`;
}

function convertCardBody(convert, kept) {
  let main;
  const live = convert.batch || convert.checking || convert.elsewhere ? html`<span data-live hidden></span>` : html``;
  if (!convert.available) main = html`<p class="muted">Converting needs ffmpeg and ffprobe, which were not found.</p>`;
  else if (convert.batch) main = batchView(convert.batch, convert.active);
  else if (convert.elsewhere) main = elsewhereView(convert.elsewhere);
  else if (convert.checking && convert.needed === 0) main = html`<p class="muted">Checking which videos play on Apple TV…</p>`;
  else if (convert.needed > 0) {
    main = html`<p>${plural(convert.needed, 'video needs', 'videos need')} readying for Apple TV. The streams that already play are copied, so most take seconds.</p>
<p><button class="primary" onclick="tlConvert(this,'POST','/api/convert',null)">Ready them for Apple TV</button><span class="status muted"></span></p>`;
  } else main = html`<p class="muted">Every video plays on Apple TV.</p>`;
  return html`${live}${main}${unfinishedView(convert.unfinished)}${failuresView(convert.failed)}${originalsView(kept)}`;
}

const CONVERT_SCRIPT = `
function tlConvert(btn, method, url, body){
  const out = btn.parentNode.querySelector('.status'); btn.disabled = true;
  fetch(url, {method, headers:{'Content-Type':'application/json'}, body: method === 'POST' ? (body || '{}') : undefined})
    .then(r => r.json().then(j => ({ok: r.ok, j})))
    .then(({ok, j}) => { if (!ok && out) out.textContent = j.message || 'That did not work.'; tlConvertRedraw(); })
    .catch(() => { if (out) out.textContent = 'The server did not answer.'; })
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
function convertCard(view) {
  if (!view) return html``;
  return html`<h2>Ready for Apple TV</h2><div class="card" id="tl-convert">${convertCardBody(view.convert, view.kept)}</div>`;
}

module.exports = { convertCard, convertCardBody, CONVERT_SCRIPT, percent };
