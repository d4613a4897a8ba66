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

  function describe(thrown) {
    if (typeof thrown === "string") return thrown;
    try {
      return String(thrown);
    } catch (ignored) {
      return Object.prototype.toString.call(thrown);
    }
  }

  // The page keeps what a script leaves (variables, the request, the reply)
  // as JSON text, in local storage and in uploads. JSON has no BigInt, and a
  // value that holds itself never ends, so either would stop every later
  // write of the project list; such values are refused here instead.
  function storable(value, holders) {
    if (typeof value === "bigint") return false;
    if (value === null || typeof value !== "object") return true;
    if (holders.indexOf(value) >= 0) return false;
    holders.push(value);
    var names = Object.keys(value);
    for (var i = 0; i < names.length; i++) {
      if (!storable(value[names[i]], holders)) return false;
    }
    holders.pop();
    return true;
  }

  self.onmessage = function (event) {
    self.onmessage = null;
    var job = event.data;
    var values = new Map(job.vars);
    var env = {
      get: function (name) {
        return values.get(String(name));
      },
      set: function (name, value) {
        var key = String(name);
        if (!storable(value, [])) {
          throw new TypeError("The value for " + key + " cannot be stored: it holds a BigInt or itself");
        }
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
    var kept;
    try {
      kept = storable(req, []) && storable(res, []);
    } catch (walkError) {
      // Nested too deeply to walk, or a getter that throws: not kept either.
      kept = false;
    }
    if (!kept) {
      var refused = "TypeError: req or res was left holding a BigInt or itself, so it cannot be stored";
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
