#!/usr/bin/env node
// A fake of the program's web service on 127.0.0.1, for tests and for trying
// the program by hand. Node only, no dependencies.
//
//   node tools/fake-service/server.mjs [--port 47873] [--page-origin app://localhost]
//
// It prints "fake service listening on http://127.0.0.1:PORT" once it
// listens (--port 0 takes a free port). A program built with
// -DQUORVELL_SERVER_BASE_URL=http://127.0.0.1:PORT talks to it.
//
// The service's routes, each answering its scripted reply (below) or its
// default:
//   GET  /api/desktop/verify?email=...   account look-up; default {"email": the asked address}
//   POST /api/desktop/sync               project upload; default {"success": true, "lastSync": now}
//   GET  /api/broadcasts                 notices feed, with CORS for the page's origin;
//                                        default {"active": false, "id": "none", ...}
//   GET  /api/updates/TARGET/VERSION     update feed; default 204 (no update)
//   GET  /auth/bridge[?email=...]        a small sign-in page with a link
//                                        quorvell://auth?email=... (default tester@example.com)
//
// The control API, on the same server:
//   POST /__script  {"route": "verify"|"sync"|"broadcasts"|"updates", "replies": [Reply, ...]}
//                   or {"route": ..., "reply": Reply}. Replies are used in order;
//                   the last one stays for every later request. Each Reply:
//                   {"status": 200, "json": any} or {"status": 200, "text": "raw body"},
//                   optional "contentType", "headers" {name: value} and "delayMs";
//                   {"hang": true} never answers and holds the connection open.
//   POST /__reset   forgets every script and everything received, and drops the
//                   connections that hang.
//   GET  /__received  {"verify": [Seen], "sync": [Seen], "broadcasts": [Seen], "updates": [Seen]},
//                   each Seen {"method", "url", "headers", "body"} as it arrived,
//                   "at", the milliseconds since 1970 when its body had arrived,
//                   "answeredAt", when the whole reply was handed to the connection,
//                   and "abandonedAt", when the client closed the connection before
//                   that (each absent until it happens).
//   POST /__decrypt {"key": JWK of an AES-GCM key, "payload": Base64 of IV (12 bytes),
//                   cipher text and tag} answers {"plaintext": the UTF-8 text}, or 400
//                   {"error": ...}. With "sync": N instead of "payload", it decrypts the
//                   N-th upload received (0 first).
import http from "node:http";
import { webcrypto } from "node:crypto";
import { pathToFileURL } from "node:url";

const ROUTES = ["verify", "sync", "broadcasts", "updates"];

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

// Decrypts a sync payload the way the page encrypts it: AES-GCM with a
// 12-byte IV in front of the cipher text and its 16-byte tag.
export async function decryptPayload(jwk, payload) {
  const bytes = Buffer.from(payload, "base64");
  if (bytes.length < 12 + 16) throw new Error("the payload is shorter than an IV and a tag");
  const key = await webcrypto.subtle.importKey("jwk", jwk, { name: "AES-GCM" }, false, ["decrypt"]);
  const plain = await webcrypto.subtle.decrypt({ name: "AES-GCM", iv: bytes.subarray(0, 12) }, key, bytes.subarray(12));
  return new TextDecoder("utf-8", { fatal: true }).decode(plain);
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const parts = [];
    request.on("data", (part) => parts.push(part));
    request.on("end", () => resolve(Buffer.concat(parts).toString("utf8")));
    request.on("error", reject);
  });
}

export function createFakeService({ pageOrigin = "app://localhost" } = {}) {
  const scripts = new Map();
  const hanging = new Set();
  /** @type {Record<string, object[]>} */
  let received = Object.fromEntries(ROUTES.map((r) => [r, []]));

  const cors = { "Access-Control-Allow-Origin": pageOrigin, Vary: "Origin" };

  function defaultReply(route, url) {
    switch (route) {
      case "verify":
        return { status: 200, json: { email: url.searchParams.get("email") ?? "" } };
      case "sync":
        return { status: 200, json: { success: true, lastSync: new Date().toISOString() } };
      case "broadcasts":
        return { status: 200, json: { active: false, id: "none", title: "", message: "", type: "INFO" } };
      default:
        return { status: 204 };
    }
  }

  function nextReply(route, url) {
    const queue = scripts.get(route);
    if (!queue || queue.length === 0) return defaultReply(route, url);
    return queue.length > 1 ? queue.shift() : queue[0];
  }

  function send(response, reply, extraHeaders = {}) {
    if (reply.hang) {
      hanging.add(response);
      response.once("close", () => hanging.delete(response));
      return;
    }
    const headers = { ...extraHeaders, ...(reply.headers ?? {}) };
    let body = "";
    if (reply.json !== undefined) {
      body = JSON.stringify(reply.json);
      headers["Content-Type"] = reply.contentType ?? "application/json";
    } else if (reply.text !== undefined) {
      body = String(reply.text);
      headers["Content-Type"] = reply.contentType ?? "text/plain; charset=utf-8";
    }
    const write = () => {
      if (response.destroyed) return;
      response.writeHead(reply.status ?? 200, headers);
      response.end(body);
    };
    if (reply.delayMs) setTimeout(write, reply.delayMs);
    else write();
  }

  const sendJson = (response, status, value) => send(response, { status, json: value });

  async function control(request, response, url, body) {
    if (url.pathname === "/__received" && request.method === "GET") return sendJson(response, 200, received);
    if (url.pathname === "/__reset" && request.method === "POST") {
      scripts.clear();
      for (const response of hanging) response.destroy();
      received = Object.fromEntries(ROUTES.map((r) => [r, []]));
      return sendJson(response, 200, { ok: true });
    }
    let command;
    try {
      command = JSON.parse(body);
    } catch {
      return sendJson(response, 400, { error: "the control body is not JSON" });
    }
    if (url.pathname === "/__script" && request.method === "POST") {
      const replies = command.replies ?? (command.reply ? [command.reply] : null);
      if (!ROUTES.includes(command.route) || !Array.isArray(replies) || replies.length === 0) {
        return sendJson(response, 400, {
          error: `give "route" (one of ${ROUTES.join(", ")}) and "reply" or "replies"`,
        });
      }
      scripts.set(command.route, [...replies]);
      return sendJson(response, 200, { ok: true });
    }
    if (url.pathname === "/__decrypt" && request.method === "POST") {
      try {
        let payload = command.payload;
        if (typeof command.sync === "number") {
          const upload = received.sync[command.sync];
          if (!upload) throw new Error(`no upload ${command.sync} was received`);
          payload = JSON.parse(upload.body).projectData?.payload;
        }
        if (typeof payload !== "string") throw new Error('give "payload" or "sync"');
        return sendJson(response, 200, { plaintext: await decryptPayload(command.key, payload) });
      } catch (error) {
        return sendJson(response, 400, { error: error instanceof Error ? error.message : String(error) });
      }
    }
    return sendJson(response, 404, { error: "no such control" });
  }

  function routeOf(request, url) {
    if (url.pathname === "/api/desktop/verify" && request.method === "GET") return "verify";
    if (url.pathname === "/api/desktop/sync" && request.method === "POST") return "sync";
    if (url.pathname === "/api/broadcasts" && request.method === "GET") return "broadcasts";
    if (/^\/api\/updates\/[^/]+\/[^/]+$/.test(url.pathname) && request.method === "GET") return "updates";
    return null;
  }

  const server = http.createServer(async (request, response) => {
    try {
      const url = new URL(request.url ?? "/", "http://127.0.0.1");
      const body = await readBody(request);
      if (url.pathname.startsWith("/__")) return await control(request, response, url, body);
      if (url.pathname === "/api/broadcasts" && request.method === "OPTIONS") {
        response.writeHead(204, { ...cors, "Access-Control-Allow-Methods": "GET" });
        return response.end();
      }
      if (url.pathname === "/auth/bridge" && request.method === "GET") {
        const email = url.searchParams.get("email") ?? "tester@example.com";
        const link = `quorvell://auth?email=${encodeURIComponent(email)}`;
        return send(response, {
          status: 200,
          contentType: "text/html; charset=utf-8",
          text:
            `<!doctype html><meta charset="utf-8"><title>Sign in</title>` +
            `<p>Signed in as ${escapeHtml(email)}.</p><p><a href="${escapeHtml(link)}">Open Quorvell</a></p>`,
        });
      }
      const route = routeOf(request, url);
      if (!route) return sendJson(response, 404, { error: "not found" });
      const seen = { method: request.method, url: request.url, headers: request.headers, body, at: Date.now() };
      received[route].push(seen);
      response.once("finish", () => (seen.answeredAt = Date.now()));
      response.once("close", () => {
        if (!response.writableFinished) seen.abandonedAt = Date.now();
      });
      send(response, nextReply(route, url), route === "broadcasts" ? cors : {});
    } catch (error) {
      if (!response.headersSent) sendJson(response, 500, { error: String(error) });
    }
  });
  return server;
}

// Listens on 127.0.0.1 only; answers the port it took.
export function listen(server, port = 0) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server.address().port));
  });
}

function option(args, name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const args = process.argv.slice(2);
  const port = Number(option(args, "--port", "47873"));
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`fake service: --port must be a number from 0 to 65535, not ${option(args, "--port", "")}`);
    process.exit(2);
  }
  const server = createFakeService({ pageOrigin: option(args, "--page-origin", "app://localhost") });
  listen(server, port).then(
    (taken) => console.log(`fake service listening on http://127.0.0.1:${taken}`),
    (error) => {
      console.error(`fake service: cannot listen on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    },
  );
}
