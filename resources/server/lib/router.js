'use strict';
// The table of routes. Every route names who may call it beside its handler,
// and the table refuses one that does not: a route added without thought to
// its access must not end up open (nor closed) by default.
//
// A route: { method, path, access, handle(req, res, ctx), toSignIn?, renewsSession? }
//  - access: 'open' (everyone), 'viewer' (the application; the network signs
//    in first when a viewer password is set) or 'app' (the application only);
//  - path: "/api/library", "/api/channels/:id/now" (one segment) or
//    "/media/*path" (the rest of the path); ctx.params holds them, decoded;
//  - toSignIn: a page, so a viewer who has not signed in is sent to the
//    sign-in page rather than answered 401;
//  - renewsSession: false where a renewed cookie would undo what the route does.

const ACCESS = ['open', 'viewer', 'app'];
const METHODS = ['GET', 'POST', 'PUT', 'DELETE', 'PATCH'];
const KEYS = new Set(['method', 'path', 'access', 'handle', 'toSignIn', 'renewsSession']);
const STRICTNESS = { open: 0, viewer: 1, app: 2 };

// The path without its trailing slashes, in one pass.
function routePath(pathname) {
  let end = pathname.length;
  while (end > 1 && pathname.charCodeAt(end - 1) === 47) end--;
  return pathname.slice(0, end);
}

function describe(route) {
  return `${route && route.method} ${route && route.path}`;
}

function checkRoute(route) {
  if (!route || typeof route !== 'object') throw new TypeError(`Not a route: ${route}`);
  for (const key of Object.keys(route)) if (!KEYS.has(key)) throw new TypeError(`Route ${describe(route)}: unknown field "${key}"`);
  if (!METHODS.includes(route.method)) throw new TypeError(`Route ${describe(route)}: no such method`);
  if (typeof route.path !== 'string' || !route.path.startsWith('/') || routePath(route.path) !== route.path) throw new TypeError(`Route ${describe(route)}: a path starts with "/" and does not end with one`);
  if (!ACCESS.includes(route.access)) throw new TypeError(`Route ${describe(route)}: access must be one of ${ACCESS.join(', ')}`);
  if (typeof route.handle !== 'function') throw new TypeError(`Route ${describe(route)}: no handler`);
}

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// "/api/channels/:id/now" -> /^\/api\/channels\/([^/]+)\/now$/ with names ["id"].
function compile(path) {
  const names = [];
  const segments = path.split('/').map((segment, i, all) => {
    if (segment.startsWith(':')) {
      names.push(segment.slice(1));
      return '([^/]+)';
    }
    if (segment.startsWith('*')) {
      if (i !== all.length - 1) throw new TypeError(`Route path ${path}: "*" only at the end`);
      names.push(segment.slice(1));
      return '(.*)';
    }
    return escapeRegExp(segment);
  });
  if (names.some((name) => !/^\w+$/.test(name))) throw new TypeError(`Route path ${path}: a parameter needs a name`);
  return names.length ? { regex: new RegExp(`^${segments.join('/')}$`), names } : undefined;
}

function createRouter(routes) {
  // A plain path is one lookup; only the few paths with parameters are searched.
  const exact = new Map(); // path -> Map(method -> route)
  const patterns = []; // { path, regex, names, byMethod }
  for (const route of routes) {
    checkRoute(route);
    const pattern = compile(route.path);
    let byMethod;
    if (pattern) {
      let entry = patterns.find((p) => p.path === route.path);
      if (!entry) patterns.push((entry = { path: route.path, ...pattern, byMethod: new Map() }));
      byMethod = entry.byMethod;
    } else {
      if (!exact.has(route.path)) exact.set(route.path, new Map());
      byMethod = exact.get(route.path);
    }
    if (byMethod.has(route.method)) throw new TypeError(`Route ${describe(route)} is declared twice`);
    byMethod.set(route.method, route);
  }

  // { route, allowed: true, rawParams } for the route; for a path served only
  // under other methods { route: the strictest of them, allowed: false };
  // undefined for a path no route serves.
  function match(method, pathname) {
    let byMethod = exact.get(pathname);
    const rawParams = {};
    if (!byMethod) {
      for (const p of patterns) {
        const m = p.regex.exec(pathname);
        if (!m) continue;
        byMethod = p.byMethod;
        p.names.forEach((name, i) => (rawParams[name] = m[i + 1]));
        break;
      }
      if (!byMethod) return undefined;
    }
    const route = byMethod.get(method);
    if (route) return { route, allowed: true, rawParams };
    const strictest = [...byMethod.values()].reduce((a, b) => (STRICTNESS[b.access] > STRICTNESS[a.access] ? b : a));
    return { route: strictest, allowed: false };
  }

  return { match };
}

// The parameters of a match, decoded; throws URIError on a bad escape.
function decodeParams(rawParams) {
  const params = {};
  for (const name in rawParams) params[name] = decodeURIComponent(rawParams[name]);
  return params;
}

module.exports = { createRouter, decodeParams, routePath };
