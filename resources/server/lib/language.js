'use strict';
// The pages speak the browser's language when it is one of theirs, English or
// German, and English otherwise. Each page keeps its texts in a table of its
// own, both languages side by side, so that a text missing in one language is
// seen where the other is written, and refused when the module loads.

const LANGUAGES = ['en', 'de'];
const FALLBACK = 'en';

// RFC 9110's Accept-Language: language ranges with weights. A range names a
// language (its first subtag: "de-AT" asks for German too, there being one
// German here), or every language ("*"); q=0 refuses it. A language takes the
// weight of the most specific range that names it, and among languages of
// the same weight the one asked for first wins. An item that is not a range
// with a valid weight is left out, as though it were not there.
const RANGE = /^(?:\*|[a-z]{1,8}(?:-[a-z0-9]{1,8})*)$/i;
const WEIGHT = /^\s*q\s*=\s*(0(?:\.\d{0,3})?|1(?:\.0{0,3})?)\s*$/i;

function chooseLanguage(header) {
  if (typeof header !== 'string') return FALLBACK;
  const best = new Map(); // language -> { specificity, q, at }
  header.split(',').forEach((item, at) => {
    const [rangeText, ...params] = item.split(';');
    const range = rangeText.trim().toLowerCase();
    if (!RANGE.test(range)) return;
    let q = 1;
    for (const param of params) {
      const m = WEIGHT.exec(param);
      if (!m) return;
      q = Number(m[1]);
    }
    const primary = range.split('-')[0];
    for (const language of LANGUAGES) {
      const specificity = range === language ? 3 : primary === language ? 2 : range === '*' ? 1 : 0;
      const known = best.get(language);
      if (!specificity || (known && (known.specificity > specificity || (known.specificity === specificity && known.q >= q)))) continue;
      best.set(language, { specificity, q, at });
    }
  });
  let chosen = FALLBACK;
  let top = null;
  for (const language of LANGUAGES) {
    const b = best.get(language);
    if (!b || b.q === 0) continue;
    if (!top || b.q > top.q || (b.q === top.q && b.at < top.at)) {
      chosen = language;
      top = b;
    }
  }
  return chosen;
}

// A browser sends the same header with every request: the last one's verdict
// is at hand, the others' kept in a map. It is bounded, so that headers made
// up by the thousand cost nothing but their own parsing.
const verdicts = new Map();
const MAX_VERDICTS = 64;
const MAX_KEPT_HEADER = 256;
let lastHeader = null;
let lastLanguage = FALLBACK;

function languageOf(req) {
  const header = req.headers['accept-language'];
  if (header === undefined) return FALLBACK;
  if (header === lastHeader) return lastLanguage;
  let language = verdicts.get(header);
  if (language === undefined) {
    language = chooseLanguage(header);
    if (header.length > MAX_KEPT_HEADER) return language;
    if (verdicts.size >= MAX_VERDICTS) verdicts.clear();
    verdicts.set(header, language);
  }
  lastHeader = header;
  lastLanguage = language;
  return language;
}

// Every table made, for the check that none lacks a text.
const tables = [];

// entries: { key: { en, de } }, each text a string, or a function of the same
// arguments in both languages (for counts and names set inside a sentence).
// Gives { en: { key: text }, de: { key: text } }.
function textTable(name, entries) {
  const table = Object.fromEntries(LANGUAGES.map((language) => [language, {}]));
  for (const [key, texts] of Object.entries(entries)) {
    const where = `${name}.${key}`;
    const given = Object.keys(texts);
    const unknown = given.filter((language) => !LANGUAGES.includes(language));
    if (unknown.length) throw new Error(`${where}: no such language: ${unknown.join(', ')}`);
    const kind = typeof texts[FALLBACK];
    for (const language of LANGUAGES) {
      const text = texts[language];
      if (text === undefined || text === '') throw new Error(`${where}: no text in ${language}`);
      if (typeof text !== 'string' && typeof text !== 'function') throw new Error(`${where}: the ${language} text is neither a text nor a function`);
      if (typeof text !== kind || (kind === 'function' && text.length !== texts[FALLBACK].length)) {
        throw new Error(`${where}: the ${language} text takes other arguments than the ${FALLBACK} one`);
      }
      table[language][key] = text;
    }
  }
  tables.push({ name, entries, table });
  return table;
}

// The texts of `table` that a page's script shows, per language, for the page
// to hand its script: plain texts, with {name} where the script puts a value.
function scriptTexts(table, keys) {
  for (const key of keys) {
    if (typeof table[FALLBACK][key] !== 'string') throw new Error(`${key}: a script needs it as a text`);
  }
  return Object.fromEntries(LANGUAGES.map((language) => [language, Object.fromEntries(keys.map((key) => [key, table[language][key]]))]));
}

module.exports = { LANGUAGES, chooseLanguage, languageOf, textTable, scriptTexts, tables };
