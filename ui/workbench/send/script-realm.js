// Runs one user script in a worker of its own. The page starts a fresh worker
// from this text for each script and ends it as soon as the script returns or
// runs out of time, so nothing a script leaves behind outlives it.
//
// Protocol: the page posts { code, vars, req, res }. The worker answers
// { type: "start" } as the script begins, so that the time limit counts the
// script and not the worker's start; { type: "set", name, value } for each
// env.set call, as it happens, so that calls made before a failure or a
// time-out are not lost; and finally { type: "done", req, res, error }, where
// error is the failure's text or null.
(function () {
  var post = self.postMessage.bind(self);

  // Scripts come with shared and imported collections, so a script may not
  // reach the network in any way: it could send variables and tokens
  // anywhere. The frame that starts this worker forbids every connection by
  // its content policy; here, before any script runs, the ways out are also
  // taken from the global scope and every prototype it inherits from, so
  // that no script can find them again. Dynamic import() is syntax and
  // cannot be taken away: the content policy refuses it.
  var NETWORK = [
    "fetch",
    "XMLHttpRequest",
    "XMLHttpRequestEventTarget",
    "XMLHttpRequestUpload",
    "WebSocket",
    "WebSocketStream",
    "EventSource",
    "WebTransport",
    "importScripts",
    "Worker",
    "SharedWorker",
    "ServiceWorker",
    "ServiceWorkerContainer",
    "RTCPeerConnection",
    "webkitRTCPeerConnection",
    "RTCDataChannel",
    "FontFace",
    "FontFaceSet",
    "fonts",
    "sendBeacon",
  ];
  function closeOff(target) {
    var holders = [];
    for (var at = target; at !== null; at = Object.getPrototypeOf(at)) holders.push(at);
    for (var n = 0; n < NETWORK.length; n++) {
      for (var h = 0; h < holders.length; h++) {
        if (Object.prototype.hasOwnProperty.call(holders[h], NETWORK[n])) delete holders[h][NETWORK[n]];
      }
      // A name the engine will not let go of would leave a way out open.
      if (NETWORK[n] in target) return false;
    }
    return true;
  }
  var closed = closeOff(self) && (typeof navigator !== "object" || navigator === null || closeOff(navigator));

  function describe(thrown) {
    if (typeof thrown === "string") return thrown;
    try {
      return String(thrown);
    } catch (ignored) {
      return Object.prototype.toString.call(thrown);
    }
  }

  // The page keeps what a script leaves (variables, the request, the reply)
  // as JSON text, in local storage and in uploads. JSON has no BigInt, a
  // value that holds itself never ends, and a Map, a Date or a typed array
  // would come back as {} or as text, so such values are refused here, where
  // the script can still catch the error. The page reads every message again
  // by the same rules and limits (realmMessages.ts), since a script can post
  // messages of its own.
  var DEPTH_LIMIT = 100;
  var COUNT_LIMIT = 1000000;
  // What local storage holds in all (realmMessages.ts reads it again).
  var STORAGE_BYTES = 5 * 1024 * 1024;

  function megabytes(bytes) {
    return (bytes / 1000000).toFixed(1) + " MB";
  }

  // Why a variable could never be stored for its size, or null: local
  // storage counts a byte a character, two once any is past U+00FF.
  function tooLarge(name, value) {
    var text = JSON.stringify(value);
    if (text === undefined) return null;
    var whole = JSON.stringify(name) + ":" + text;
    var bytes = /[^\u0000-\u00ff]/.test(whole) ? whole.length * 2 : whole.length;
    if (bytes <= STORAGE_BYTES) return null;
    return (
      "it takes " + megabytes(bytes) + ", more than the " + megabytes(STORAGE_BYTES) + " local storage holds in all"
    );
  }

  // Why a value cannot be stored, or null when it can.
  function unstorable(value) {
    var holders = [];
    var visits = 0;
    function walk(item, depth) {
      if (++visits > COUNT_LIMIT) return "more than " + COUNT_LIMIT + " values";
      if (typeof item === "bigint") return "a BigInt";
      if (typeof item === "number" && !isFinite(item)) return "a number that is not finite (" + item + ")";
      // Functions and symbols are left for the copy out of the worker to refuse.
      if (item === null || typeof item !== "object") return null;
      if (depth >= DEPTH_LIMIT) return "values nested deeper than " + DEPTH_LIMIT + " levels";
      if (holders.indexOf(item) >= 0) return "a value that holds itself";
      var tag = Object.prototype.toString.call(item).slice(8, -1);
      var isList = Array.isArray(item);
      if (!isList && tag !== "Object") return (/^[AEIO]/.test(tag) ? "an " : "a ") + tag;
      holders.push(item);
      if (isList) {
        for (var i = 0; i < item.length; i++) {
          var inList = walk(item[i], depth + 1);
          if (inList !== null) return inList;
        }
      } else {
        var names = Object.keys(item);
        for (var j = 0; j < names.length; j++) {
          var inObject = walk(item[names[j]], depth + 1);
          if (inObject !== null) return inObject;
        }
      }
      holders.pop();
      return null;
    }
    return walk(value, 0);
  }

  self.onmessage = function (event) {
    self.onmessage = null;
    if (!closed) {
      var open = "Error: Scripts cannot run here: their worker could not be closed off from the network";
      post({ type: "done", req: null, res: null, error: open });
      return;
    }
    var job = event.data;
    var values = new Map(job.vars);
    var env = {
      get: function (name) {
        return values.get(String(name));
      },
      set: function (name, value) {
        var key = String(name);
        var reason = unstorable(value);
        if (reason !== null) {
          throw new TypeError("The value for " + key + " cannot be stored: it holds " + reason);
        }
        var size = tooLarge(key, value);
        if (size !== null) throw new TypeError("The value for " + key + " cannot be stored: " + size);
        // Posting first means a value that cannot leave the worker fails
        // this call instead of being kept here alone.
        post({ type: "set", name: key, value: value });
        values.set(key, value);
      },
    };
    var assert = function (condition, message) {
      if (!condition) {
        throw new Error(message === undefined || message === "" ? "Assertion failed" : message);
      }
    };
    var req = job.req;
    var res = job.res;
    var error = null;
    post({ type: "start" });
    try {
      var script = new Function("env", "req", "res", "assert", job.code);
      script(env, req, res, assert);
    } catch (thrown) {
      error = describe(thrown);
    }
    var refused = null;
    try {
      var inReq = unstorable(req);
      var inRes = unstorable(res);
      if (inReq !== null) refused = "TypeError: req cannot be stored: it holds " + inReq;
      else if (inRes !== null) refused = "TypeError: res cannot be stored: it holds " + inRes;
    } catch (walkError) {
      // A getter that throws: not kept either.
      refused = describe(walkError);
    }
    if (refused !== null) {
      post({ type: "done", req: null, res: null, error: error !== null ? error : refused });
      return;
    }
    try {
      post({ type: "done", req: req, res: res, error: error });
    } catch (cloneError) {
      // The script left something in req or res that cannot be copied out.
      post({ type: "done", req: null, res: null, error: error !== null ? error : describe(cloneError) });
    }
  };
})();
