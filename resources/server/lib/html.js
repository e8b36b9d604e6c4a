'use strict';
// The frame every page shares: self-contained HTML with inline style, no
// external resources, readable in the app's web views and in any browser.

const { textTable, scriptTexts } = require('./language');

// `lang` stands for "en" or "de" in every page (see language.js).
const T = textTable('frame', {
  studio: { en: 'Studio', de: 'Studio' },
  player: { en: 'Player', de: 'Player' },
  admin: { en: 'Admin', de: 'Verwaltung' },
  home: { en: 'Home', de: 'Start' },
  settings: { en: 'Settings', de: 'Einstellungen' },
  byte: { en: 'byte', de: 'Byte' },
  bytes: { en: 'bytes', de: 'Bytes' },
  decimalSign: { en: '.', de: ',' },
  // What the buttons' script shows.
  done: { en: 'Done.', de: 'Erledigt.' },
  failed: { en: 'That did not work.', de: 'Das hat nicht geklappt.' },
  noAnswer: { en: 'The server did not answer.', de: 'Der Server hat nicht geantwortet.' },
  rereading: { en: 'Reading the folder again…', de: 'Der Ordner wird neu eingelesen…' },
  rescannedOne: { en: 'Done: {n} video in the library.', de: 'Fertig: {n} Video in der Bibliothek.' },
  rescannedMany: { en: 'Done: {n} videos in the library.', de: 'Fertig: {n} Videos in der Bibliothek.' },
});
const ACTIONS_TEXT = scriptTexts(T, ['done', 'failed', 'noAnswer', 'rereading', 'rescannedOne', 'rescannedMany']);

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const SPECIAL = /[&<>"']/;
const SPECIALS = /[&<>"']/g;
// Most values (a library's names, sizes) have nothing to escape: they are
// tested once and given back as they are.
function escapeHtml(value) {
  const text = String(value ?? '');
  return SPECIAL.test(text) ? text.replace(SPECIALS, (c) => ENTITIES[c]) : text;
}

// Tagged template: interpolated values are escaped unless wrapped by raw().
class Raw {
  constructor(text) {
    this.text = text;
  }
}
const raw = (text) => new Raw(text);
function html(strings, ...values) {
  let out = strings[0];
  values.forEach((v, i) => {
    const text = Array.isArray(v) ? v.map((x) => (x instanceof Raw ? x.text : escapeHtml(x))).join('') : v instanceof Raw ? v.text : escapeHtml(v);
    out += text + strings[i + 1];
  });
  return raw(out);
}

// JSON inside a <script> element: "<" is escaped so no value can close the element.
function scriptJson(value) {
  return raw(JSON.stringify(value).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029'));
}

const STYLE = `
:root{color-scheme:light dark;--bg:#f6f6f8;--card:#fff;--text:#1d1d1f;--muted:#6e6e73;--line:#e3e3e8;--accent:#0a66d8;--bad:#c62828;--good:#2e7d32}
@media (prefers-color-scheme:dark){:root{--bg:#1c1c1e;--card:#2c2c2e;--text:#f2f2f7;--muted:#a1a1a6;--line:#3a3a3c;--accent:#4a9eff;--bad:#ff6b6b;--good:#66bb6a}}
*{box-sizing:border-box}body{margin:0;font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,Ubuntu,sans-serif;background:var(--bg);color:var(--text)}
header{display:flex;gap:16px;align-items:center;flex-wrap:wrap;padding:14px 24px;border-bottom:1px solid var(--line);background:var(--card)}
header .brand{font-weight:700;margin-right:auto}header a{color:var(--accent);text-decoration:none}
main{max-width:1000px;margin:0 auto;padding:24px}h1{font-size:24px;margin:0 0 6px}h2{font-size:17px;margin:28px 0 10px}
.muted{color:var(--muted)}.card{background:var(--card);border:1px solid var(--line);border-radius:10px;padding:16px 18px;margin:12px 0}
.grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(220px,1fr));gap:12px}
a{color:var(--accent)}button,.button{font:inherit;padding:7px 14px;border-radius:7px;border:1px solid var(--line);background:var(--card);color:var(--text);cursor:pointer;text-decoration:none;display:inline-block}
.primary{background:var(--accent);border-color:var(--accent);color:#fff}.danger{color:var(--bad)}
table{width:100%;border-collapse:collapse}td,th{text-align:left;padding:6px 8px;border-bottom:1px solid var(--line);vertical-align:top}
td.num,th.num{text-align:right;white-space:nowrap}input[type=search],input[type=password]{font:inherit;padding:8px 10px;border:1px solid var(--line);border-radius:7px;width:100%;background:var(--card);color:var(--text)}
.status{margin-left:8px}.ok{color:var(--good)}.bad{color:var(--bad)}code{font-size:13px;word-break:break-all}
`;

// Small helpers for the pages' buttons: POST/DELETE to the server, then show
// the outcome. TEXT holds the page's texts for its scripts, in its language.
const ACTIONS_SCRIPT = `
function tlAction(btn, method, url, confirmText, done){
  if (confirmText && !confirm(confirmText)) return;
  const out = btn.parentNode.querySelector('.status'); btn.disabled = true;
  fetch(url, {method, headers:{'Content-Type':'application/json'}, body: method === 'POST' ? '{}' : undefined})
    .then(r => r.json().then(j => ({ok: r.ok, j})))
    .then(({ok, j}) => { if (out) out.textContent = ok ? (done || TEXT.done) : (j.message || TEXT.failed); if (ok && btn.dataset.reload) setTimeout(() => location.reload(), 1200); })
    .catch(() => { if (out) out.textContent = TEXT.noAnswer; })
    .finally(() => { btn.disabled = false; });
}
// Rescan: asks for a scan, then follows it until the library lists the folder as it is now.
function tlRescan(btn){
  const out = btn.parentNode.querySelector('.status'); btn.disabled = true;
  const say = (text) => { if (out) out.textContent = text; };
  const fail = () => { say(TEXT.noAnswer); btn.disabled = false; };
  say(TEXT.rereading);
  fetch('/api/library/scan', {method:'POST', headers:{'Content-Type':'application/json'}, body:'{}'})
    .then(r => r.json().then(j => ({ok: r.ok, j})))
    .then(({ok, j}) => {
      if (!ok) { say(j.message || TEXT.failed); btn.disabled = false; return; }
      const poll = () => fetch('/api/library/scan').then(r => r.json()).then(s => {
        if (s.done < j.scan) { setTimeout(poll, 500); return; }
        say((s.videos === 1 ? TEXT.rescannedOne : TEXT.rescannedMany).replace('{n}', s.videos));
        btn.disabled = false;
        if (btn.dataset.reload) setTimeout(() => location.reload(), 1200);
      }).catch(fail);
      poll();
    })
    .catch(fail);
}`;

// texts: what the page's own script shows (see scriptTexts), in `lang`.
function page({ lang, title, inApp, body, script = '', texts = {} }) {
  const t = T[lang];
  const appLinks = inApp ? html`<a href="tlapp://home">${t.home}</a><a href="tlapp://settings">${t.settings}</a>` : '';
  return `<!doctype html>
<html lang="${lang}"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>${escapeHtml(title)}</title><style>${STYLE}</style></head>
<body><header><span class="brand">Telvane</span><a href="/studio?source=local">${escapeHtml(t.studio)}</a><a href="/player" target="_blank">${escapeHtml(t.player)}</a><a href="/admin" target="_blank">${escapeHtml(t.admin)}</a>${appLinks.text || ''}</header>
<main>${body.text}</main>
<script>const TEXT = ${scriptJson({ ...ACTIONS_TEXT[lang], ...texts }).text};${ACTIONS_SCRIPT}${script}</script></body></html>`;
}

// Sizes in decimal units, with the decimal sign of the page's language.
function formatBytes(bytes, lang) {
  const units = ['', 'KB', 'MB', 'GB', 'TB'];
  let n = bytes;
  let u = 0;
  while (n >= 1000 && u < units.length - 1) {
    n /= 1000;
    u++;
  }
  const t = T[lang];
  if (u === 0) return `${n} ${n === 1 ? t.byte : t.bytes}`;
  return `${n.toFixed(1).replace('.', t.decimalSign)} ${units[u]}`;
}

function formatDuration(seconds) {
  const s = Math.round(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (s < 60) return `${s} s`;
  return h ? `${h} h ${m} min` : `${m} min`;
}

function plural(n, one, many) {
  return `${n} ${n === 1 ? one : many}`;
}

module.exports = { escapeHtml, html, raw, scriptJson, page, formatBytes, formatDuration, plural };
