'use strict';
// The answers and pages that change only with what they show, kept ready
// between changes (see answers.js): the listing, the local channels, the local
// studio, setup and player pages, the admin, add-videos and find pages, and
// the web library's studio and player. The studio, setup and admin pages also
// carry the conversion's state, so they are drawn again when it would read
// differently. Every page is kept per language too (see language.js): its
// ETag differs per language, and caches are told that it varies with it.

const { PAGE_HEADERS } = require('./http');
const { AnswerCache, sendCached, replaceBytes, jsonBytes, bufferList, eachSlice, pace, spliceBytes, PLACEHOLDER, CHUNK } = require('./answers');
const { raw } = require('./html');
const { originalsFolder } = require('./originals');
const { LANGUAGES, languageOf } = require('./language');
const views = require('./views');
const pages = require('./pages');
const { playerPage, videoRow } = require('./player');

// The rows of `videos` in slices, with where each video's row lies in their
// bytes: path -> [start, length].
async function placedRows(videos, row) {
  const parts = [];
  const places = new Map();
  let at = 0;
  let texts = [];
  let pending = 0;
  for (let i = 0; i < videos.length; i += CHUNK) {
    await pace();
    const end = Math.min(videos.length, i + CHUNK);
    for (let j = i; j < end; j++) {
      const text = row(videos[j]);
      const length = Buffer.byteLength(text);
      places.set(videos[j].path, [at, length]);
      at += length;
      pending += length;
      texts.push(text);
    }
    // Fewer, bigger Buffers: each one is a write of its own when sent.
    if (pending >= 64 * 1024 || end === videos.length) {
      parts.push(Buffer.from(texts.join(''), 'utf8'));
      texts = [];
      pending = 0;
    }
  }
  return { parts, places };
}

// An id per list of web library channels: the remote keeps the same array
// until it reads the index again. Every empty list (none read yet) is one.
const listIds = new WeakMap();
let lastListId = 0;
function listId(list) {
  if (list.length === 0) return 0;
  if (!listIds.has(list)) listIds.set(list, ++lastListId);
  return listIds.get(list);
}

// The local channels with their lengths, and the library's bytes, summed a
// chunk of videos at a time: each video adds to the channel of its first
// folder, in the channel's order.
async function channelSummaries(library) {
  const { videos, channels } = library;
  const sums = new Map();
  let bytes = 0;
  await eachSlice(videos, (v) => {
    bytes += v.size;
    const slash = v.path.indexOf('/');
    if (slash > 0) {
      const folder = v.path.slice(0, slash);
      sums.set(folder, (sums.get(folder) || 0) + v.duration);
    }
  });
  return { bytes, channels: channels.map((c) => ({ id: c.id, name: c.name, videos: c.videos, duration: sums.get(c.name) || 0 })) };
}

const LANGUAGE_PAGE_HEADERS = { ...PAGE_HEADERS, Vary: 'Accept-Encoding, Accept-Language' };
// The kept player's keys, "{app|browser}|{language}", made once rather than per request.
const playerKeys = (who) => Object.fromEntries(LANGUAGES.map((lang) => [lang, `${who}|${lang}`]));
const APP_PLAYER = playerKeys('app');
const BROWSER_PLAYER = playerKeys('browser');

function createKeptAnswers({ library, config, remoteInfo, services = {}, convert = { view: async () => undefined, version: () => '', status: () => undefined } }) {
  // Every local page shows the channels: summed once per version of the library.
  let summaries = { version: -1, promise: null };
  const localView = async () => {
    if (summaries.version !== library.version) summaries = { version: library.version, promise: channelSummaries(library) };
    const { channels, bytes } = await summaries.promise;
    // Every page waiting for the sums resumes at once: each draws in a turn with budget left.
    await pace();
    return views.localView(library, channels, bytes);
  };
  const libraryAnswer = new AnswerCache({
    version: () => library.listVersion,
    type: 'application/json; charset=utf-8',
    build: async () => {
      // One state of the library throughout, even if a scan publishes meanwhile.
      const { videos, channels } = library;
      const videoBytes = await jsonBytes(videos, (v) => ({ name: v.name, path: v.path, size: v.size, url: views.videoEntry(v).url }));
      const channelBytes = await views.channelsJsonBytes(channels, ',');
      return [Buffer.from('{"videos":'), ...videoBytes, Buffer.from(',"channels":['), ...channelBytes, Buffer.from(']}')];
    },
  });
  const localChannelsAnswer = new AnswerCache({
    version: () => library.version,
    type: 'application/json; charset=utf-8',
    build: async () => JSON.stringify({ source: 'local', configured: Boolean(library.root), channels: (await localView()).channels.map(views.channelSummary) }),
  });
  // The local pages show the library and the conversion; each page is drawn
  // again only when what it shows of them changes: the studio says when the
  // folder is being read, the admin page where the catalog is kept.
  const pageVersions = {
    studio: () => `${library.version}-${library.scanning}-${convert.version()}`,
    setup: () => `${library.version}-${convert.version()}`,
    admin: () => `${library.version}-${library.catalogStore}-${convert.version()}`,
    upload: () => `${library.version}`,
    find: () => '',
  };
  const pageAnswer = new AnswerCache({
    version: (key) => pageVersions[key.slice(0, key.indexOf('|'))](),
    type: 'text/html; charset=utf-8',
    build: (key, context) => pageBuilders[key.slice(0, key.indexOf('|'))](JSON.parse(key.slice(key.indexOf('|') + 1)), context),
  });
  // The web library's pages change with the list read from its index, which
  // is part of their key.
  const remotePageAnswer = new AnswerCache({
    version: () => 0,
    type: 'text/html; charset=utf-8',
    build: (key, context) => pageBuilders[key.slice(0, key.indexOf('|'))](JSON.parse(key.slice(key.indexOf('|') + 1)), context),
  });
  // The long lists of rows are rendered in slices, the rest of a page at once.
  // They go in as bytes where the page holds PLACEHOLDER.
  const rowsOf = (row) => bufferList(library.videos, (v) => row(v).text);
  const pageBuilders = {
    studio: async ({ inApp, lang }) => {
      const rows = await rowsOf((v) => pages.videoTableRow(v, lang));
      const card = library.root ? await convert.view() : undefined;
      await pace();
      return spliceBytes(pages.studioPage({ lang, source: 'local', inApp, local: await localView(), remote: { ...remoteInfo(), channels: [] }, rows: raw(PLACEHOLDER), convert: card }), rows);
    },
    setup: async ({ inApp, lang }) => {
      const card = library.root ? await convert.view() : undefined;
      await pace();
      return pages.setupPage({ lang, inApp, local: await localView(), address: config.displayAddress, convert: card });
    },
    admin: async ({ inApp, lang, originals }) =>
      pages.adminPage({ lang, inApp, local: await localView(), originals: { ...originals, folder: originalsFolder(library.root) }, convert: convert.status(), services, remote: remoteInfo() }),
    upload: async ({ inApp, lang }) => pages.uploadPage({ lang, inApp, local: await localView() }),
    find: ({ inApp, lang }) => pages.findPage({ lang, inApp }),
    remoteStudio: ({ inApp, lang }, r) => pages.studioPage({ lang, source: 'remote', inApp, remote: { ...remoteInfo(), channels: r.channels, problem: r.problem, stale: r.stale } }),
    remotePlayer: ({ inApp, lang }, r) => playerPage({ lang, inApp, source: 'remote', channels: r.channels.map((c) => ({ id: c.id, name: c.name })) }),
  };
  // The player shows the files and the channels' names, never a duration:
  // it is drawn again only when the files listed change. Its keys are APP_PLAYER's and BROWSER_PLAYER's.
  const playerAnswer = new AnswerCache({
    version: () => library.listVersion,
    type: 'text/html; charset=utf-8',
    build: async (key) => {
      const [who, lang] = key.split('|');
      const { videos, channels } = library;
      const rows = await placedRows(videos, (v) => videoRow(v, false, lang).text);
      const parts = spliceBytes(playerPage({ lang, inApp: who === 'app', source: 'local', videos, rows: raw(PLACEHOLDER), channels: channels.map((c) => ({ id: c.id, name: c.name })) }), rows.parts);
      return { parts, rowsAt: parts[0].length, places: rows.places };
    },
  });
  // The player playing one file: the kept player with that file's row marked,
  // kept for the last few files asked for and compressed like the others. Its
  // bytes are views into the kept player's, apart from the marked row.
  const playingAnswer = new AnswerCache({
    version: () => library.listVersion,
    type: 'text/html; charset=utf-8',
    build: async (key, { kept, video, place, lang }) => {
      const start = kept.rowsAt + place[0];
      return replaceBytes(kept, start, start + place[1], Buffer.from(videoRow(video, true, lang).text));
    },
  });
  const sendPage = async (req, res, name, variant) =>
    sendCached(req, res, await pageAnswer.get(`${name}|${JSON.stringify({ ...variant, lang: languageOf(req) })}`), 200, LANGUAGE_PAGE_HEADERS);
  // r: what the web library's channels() resolved to.
  const sendRemotePage = async (req, res, name, variant, r) => {
    const key = `${name}|${JSON.stringify({ ...variant, lang: languageOf(req), list: listId(r.channels), problem: r.problem || null, stale: Boolean(r.stale), remote: remoteInfo() })}`;
    sendCached(req, res, await remotePageAnswer.get(key, r), 200, LANGUAGE_PAGE_HEADERS);
  };
  // A player playing one file is the kept player with that file's row marked.
  const sendPlayer = async (req, res, { inApp, playing }) => {
    const lang = languageOf(req);
    const variant = (inApp ? APP_PLAYER : BROWSER_PLAYER)[lang];
    const kept = await playerAnswer.get(variant);
    const video = playing !== null && library.video(playing);
    const place = video && kept.places.get(video.path);
    if (!place) return sendCached(req, res, kept, 200, LANGUAGE_PAGE_HEADERS);
    // The file's entry in this version of the player: a later version builds its own.
    const entry = await playingAnswer.get(`${variant}|${kept.etag}|${video.path}`, { kept, video, place, lang });
    sendCached(req, res, entry, 200, LANGUAGE_PAGE_HEADERS);
  };

  return {
    sendLibrary: (req, res) => {
      const ready = libraryAnswer.ready();
      if (ready) return sendCached(req, res, ready);
      return libraryAnswer.get().then((entry) => sendCached(req, res, entry));
    },
    sendLocalChannels: async (req, res) => sendCached(req, res, await localChannelsAnswer.get()),
    localView,
    sendPage,
    sendRemotePage,
    sendPlayer,
  };
}

module.exports = { createKeptAnswers };
