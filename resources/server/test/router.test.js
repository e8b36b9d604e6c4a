'use strict';
// Every route declares who may call it: the table refuses one that does not,
// the levels of the server's routes are pinned here, and each declared route
// is asked from the network to show that its level is the one enforced.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createRouter, routePath } = require('../lib/router');
const { appRoutes } = require('../lib/app');
const { tempDir, makeTree, startApp, request } = require('./helpers');

const handle = () => {};

// Who may call each route. A new route must be added here on purpose.
const ACCESS = {
  'GET /api/auth/verify': 'open',
  'GET /api/source': 'open',
  'GET /login': 'open',
  'POST /login': 'open',
  'POST /logout': 'open',
  'GET /': 'open',
  'GET /player': 'viewer',
  'GET /media/*path': 'viewer',
  'GET /api/library': 'viewer',
  'GET /api/channels': 'viewer',
  'GET /api/channels/:id/now': 'viewer',
  'GET /api/find/link': 'viewer',
  'POST /api/library/scan': 'app',
  'GET /api/library/scan': 'app',
  'GET /api/setup': 'app',
  'GET /api/convert': 'app',
  'POST /api/convert': 'app',
  'DELETE /api/convert': 'app',
  'POST /api/convert/putback': 'app',
  'POST /api/convert/originals': 'app',
  'DELETE /api/convert/originals': 'app',
  'GET /studio': 'app',
  'GET /studio/setup': 'app',
  'GET /studio/convert': 'app',
  'GET /admin': 'app',
  'GET /admin/upload': 'app',
  'GET /admin/find': 'app',
  'POST /api/web-server/test': 'app',
};

test('a route without a known access level, or otherwise ill-formed, is refused', () => {
  const cases = [
    [{ method: 'GET', path: '/a', handle }, /access must be one of open, viewer, app/],
    [{ method: 'GET', path: '/a', access: 'public', handle }, /access must be one of/],
    [{ method: 'GET', path: '/a', access: undefined, handle }, /access must be one of/],
    [{ method: 'GET', path: '/a', acess: 'app', handle }, /unknown field "acess"/],
    [{ method: 'GET', path: '/a', access: 'app' }, /no handler/],
    [{ method: 'get', path: '/a', access: 'app', handle }, /no such method/],
    [{ method: 'GET', path: '/a/', access: 'app', handle }, /does not end with one/],
    [{ method: 'GET', path: 'a', access: 'app', handle }, /starts with "\/"/],
    [{ method: 'GET', path: '/a/*rest/b', access: 'app', handle }, /only at the end/],
    [{ method: 'GET', path: '/a/:', access: 'app', handle }, /needs a name/],
  ];
  for (const [route, message] of cases) assert.throws(() => createRouter([route]), message, JSON.stringify(route));
  const twice = { method: 'GET', path: '/a', access: 'open', handle };
  assert.throws(() => createRouter([twice, { ...twice, access: 'app' }]), /GET \/a is declared twice/);
  assert.throws(() => createRouter([{ ...twice, path: '/a/:id' }, { ...twice, path: '/a/:id' }]), /declared twice/);
  assert.doesNotThrow(() => createRouter([twice, { ...twice, method: 'POST' }]));
});

test('a path is matched whole or by its parameters; another method finds the strictest level of the path', () => {
  const routes = [
    { method: 'GET', path: '/x', access: 'open', handle },
    { method: 'POST', path: '/x', access: 'app', handle },
    { method: 'GET', path: '/c/:id/now', access: 'viewer', handle },
    { method: 'GET', path: '/m/*path', access: 'viewer', handle },
  ];
  const router = createRouter(routes);
  const cases = [
    ['GET', '/x', routes[0], {}],
    ['POST', '/x', routes[1], {}],
    ['GET', '/c/a%20b/now', routes[2], { id: 'a%20b' }],
    ['GET', '/m/A/b c.mp4', routes[3], { path: 'A/b c.mp4' }],
    ['GET', '/m/', routes[3], { path: '' }],
  ];
  for (const [method, path, route, rawParams] of cases) assert.deepEqual(router.match(method, path), { route, allowed: true, rawParams }, `${method} ${path}`);
  assert.deepEqual(router.match('DELETE', '/x'), { route: routes[1], allowed: false });
  assert.deepEqual(router.match('POST', '/c/a/now'), { route: routes[2], allowed: false });
  for (const path of ['/c/a/b/now', '/c//now', '/xy', '/m', '/']) assert.equal(router.match('GET', path), undefined, path);
  assert.equal(routePath('/api/library///'), '/api/library');
  assert.equal(routePath('/'), '/');
});

test('the server\'s routes are the ones listed here, each at its level', () => {
  const declared = appRoutes({});
  const levels = Object.fromEntries(declared.map((r) => [`${r.method} ${r.path}`, r.access]));
  assert.equal(Object.keys(levels).length, declared.length, 'no route twice');
  assert.deepEqual(levels, ACCESS);
  // Only the player is a page a viewer is sent to sign in for; only signing out keeps its cookie unrenewed.
  assert.deepEqual(declared.filter((r) => r.toSignIn).map((r) => r.path), ['/player']);
  assert.deepEqual(declared.filter((r) => r.renewsSession === false).map((r) => r.path), ['/logout']);
});

// A request for each declared route, with sample values for its parameters.
function sampleTarget(path) {
  return path.replace(':id', 'news').replace('*path', 'News/a.mp4');
}

// Which refusal of the access check an answer is, if any.
function refusal(res) {
  if (res.status === 303 && /^\/login\?next=/.test(res.headers.location)) return 'sign-in page';
  const message = res.headers['content-type']?.startsWith('application/json') ? res.json().message : undefined;
  if (res.status === 403 && message === 'Only available on the computer that runs the server.') return 'app only';
  if (res.status === 401 && message === 'Sign in first.') return 'sign in';
  return null;
}

test('each declared route is refused to the network as its level says, and open to the application', async (t) => {
  const root = makeTree(tempDir(t), { 'News/a.mp4': 'video-bytes', 'Telvane Originals/o.mp4': 'o' });
  const app = await startApp(t, { mediaRoot: root, env: { VIEWER_PASSWORD: 'pw', NEXTAUTH_SECRET: 's' }, webTest: async () => ({ ok: true, checks: [] }) });
  const expected = { app: 'app only', viewer: 'sign in', open: null };
  for (const route of appRoutes({})) {
    const target = sampleTarget(route.path);
    const ask = (lan) => request(app.base, target, { method: route.method, lan, headers: { 'Content-Type': 'application/json', 'Content-Length': 0 }, body: '' });
    const lan = await ask(true);
    assert.equal(refusal(lan), route.toSignIn ? 'sign-in page' : expected[route.access], `${route.method} ${target} from the network: ${lan.status}`);
    assert.ok(!lan.text.includes('video-bytes'));
    // Deleting and stopping are left out: they would undo what the other requests set up.
    if (route.method === 'DELETE') continue;
    const own = await ask(false);
    assert.equal(refusal(own), null, `${route.method} ${target} from the application: ${own.status}`);
    assert.ok(![404, 405].includes(own.status), `${route.method} ${target} reaches its route: ${own.status}`);
  }
  // A path no route serves is the application's too: the network learns nothing of what exists.
  for (const target of ['/api/nothing', '/api/channels/news', '/admin/nothing']) {
    assert.equal(refusal(await request(app.base, target, { lan: true })), 'app only', target);
    assert.equal((await request(app.base, target)).status, 404, target);
  }
  assert.equal((await request(app.base, '/media/News/a.mp4', { method: 'POST' })).status, 405);
});

test('a route that fails, at once or after waiting, answers 500 and the server goes on; a bad escape is 400', async (t) => {
  const { createHandler } = require('../lib/handler');
  const { createHttpServer } = require('../lib/listen');
  const logged = [];
  const routes = [
    { method: 'GET', path: '/throws', access: 'open', handle: () => { throw new Error('at once'); } },
    { method: 'GET', path: '/rejects', access: 'open', handle: async () => { await new Promise((r) => setImmediate(r)); throw new Error('later'); } },
    { method: 'GET', path: '/c/:id', access: 'open', handle: (req, res, ctx) => res.end(ctx.params.id) },
  ];
  const auth = { required: false, renewal: () => undefined };
  const handler = createHandler({ router: createRouter(routes), config: { localNames: [] }, auth, isLocalPeer: () => true, log: (line) => logged.push(line) });
  const server = createHttpServer(handler);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const base = `http://127.0.0.1:${server.address().port}`;
  for (const [target, status, text] of [['/throws', 500], ['/rejects', 500], ['/c/%E0%A4%A', 400], ['/c/caf%C3%A9', 200, 'café']]) {
    const res = await request(base, target);
    assert.equal(res.status, status, target);
    if (text) assert.equal(res.text, text);
  }
  assert.deepEqual(logged, ['Request GET /throws failed: at once', 'Request GET /rejects failed: later']);
});
