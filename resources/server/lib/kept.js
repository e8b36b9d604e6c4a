'use strict';
// The answers and pages that change only with the library, kept ready between
// changes (see answers.js): the listing, the local channels, and the local
// studio, setup and player pages. The studio and setup pages also carry the
// conversion card, so they are drawn again when it would read differently.

const { PAGE_HEADERS, sendHtml } = require('./http');
const { AnswerCache, sendCached, jsonBytes, bufferList, spliceBytes, PLACEHOLDER } = require('./answers');
const { raw } = require('./html');
const views = require('./views');
const pages = require('./pages');
const { playerPage, videoRow } = require('./player');

function createKeptAnswers({ library, config, remoteInfo, convert = { view: async () => undefined, version: () => '' } }) {
  const libraryAnswer = new AnswerCache({
    version: () => library.listVersion,
    type: 'application/json; charset=utf-8',
    build: async () => {
      const videos = await jsonBytes(library.videos, (v) => ({ name: v.name, path: v.path, size: v.size, url: views.videoEntry(v).url }));
      const channels = await jsonBytes(library.channels, (c) => ({ id: c.id, name: c.name, videos: c.videos }));
      return [Buffer.from('{"videos":'), ...videos, Buffer.from(',"channels":'), ...channels, Buffer.from('}')];
    },
  });
  const localChannelsAnswer = new AnswerCache({
    version: () => library.version,
    type: 'application/json; charset=utf-8',
    build: () => JSON.stringify({ source: 'local', configured: Boolean(library.root), channels: views.localChannelSummaries(library).map(views.channelSummary) }),
  });
  const pageAnswer = new AnswerCache({
    version: () => `${library.version}-${library.scanning}-${convert.version()}`,
    type: 'text/html; charset=utf-8',
    build: (key) => pageBuilders[key.slice(0, key.indexOf('|'))](JSON.parse(key.slice(key.indexOf('|') + 1))),
  });
  // The long lists of rows are rendered in slices, the rest of a page at once.
  // They go in as bytes where the page holds PLACEHOLDER.
  const rowsOf = (row) => bufferList(library.videos, (v) => row(v).text);
  const pageBuilders = {
    studio: async ({ inApp }) => {
      const rows = await rowsOf(pages.videoTableRow);
      const card = library.root ? await convert.view() : undefined;
      return spliceBytes(pages.studioPage({ source: 'local', inApp, local: views.localView(library), remote: { ...remoteInfo(), channels: [] }, rows: raw(PLACEHOLDER), convert: card }), rows);
    },
    setup: async ({ inApp }) => pages.setupPage({ inApp, local: views.localView(library), address: config.displayAddress, convert: library.root ? await convert.view() : undefined }),
    player: async ({ inApp }) => {
      const rows = await rowsOf((v) => videoRow(v, false));
      return spliceBytes(playerPage({ inApp, source: 'local', videos: library.videos, rows: raw(PLACEHOLDER), channels: library.channels.map((c) => ({ id: c.id, name: c.name })) }), rows);
    },
  };
  const sendPage = async (req, res, name, variant) => sendCached(req, res, await pageAnswer.get(`${name}|${JSON.stringify(variant)}`), 200, PAGE_HEADERS);
  // A player playing one file is the kept player with that file's row marked.
  const sendPlayer = async (req, res, { inApp, playing }) => {
    const kept = await pageAnswer.get(`player|${JSON.stringify({ inApp })}`);
    const video = playing !== null && library.video(playing);
    if (!video) return sendCached(req, res, kept, 200, PAGE_HEADERS);
    const off = Buffer.from(videoRow(video, false).text);
    const at = kept.body.indexOf(off);
    if (at < 0) return sendCached(req, res, kept, 200, PAGE_HEADERS);
    sendHtml(res, 200, Buffer.concat([kept.body.subarray(0, at), Buffer.from(videoRow(video, true).text), kept.body.subarray(at + off.length)]));
  };


  return {
    sendLibrary: async (req, res) => sendCached(req, res, await libraryAnswer.get()),
    sendLocalChannels: async (req, res) => sendCached(req, res, await localChannelsAnswer.get()),
    sendPage,
    sendPlayer,
  };
}

module.exports = { createKeptAnswers };
