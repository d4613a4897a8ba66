// What runs in the page's long frame gaps. The engine has no long-task
// observer, so a script run in the page wraps what it can reach from outside
// the page's code and times each call: the JSON codec, storage writes, text
// decoding, messages to and from workers, timer and frame callbacks, and
// DOM mutation batches (React's commits). A gap's time that no timed call
// covers is the engine's own (style, layout, painting, garbage collection)
// or work the page started from elsewhere (React's scheduler, promise
// callbacks that follow a timed call). The wrapping costs a little time per
// call, so figures taken with it on are for finding, not for the goal.

/** Installs the probe; run once in the page, before the sends it watches. */
export const PROBE = `
  if (window.__probe) return;
  const probe = (window.__probe = { calls: [], mutations: [] });
  const MIN_MS = 2;
  const sizeOf = (args) => {
    const first = args[0];
    if (typeof first === "string") return first.length;
    if (first && typeof first.byteLength === "number") return first.byteLength;
    if (Array.isArray(first)) return first.reduce((n, x) => n + (typeof x === "string" ? x.length : 0), 0);
    return 0;
  };
  const note = (label, start, size) => {
    const took = performance.now() - start;
    if (took >= MIN_MS) probe.calls.push([label, start, took, size]);
  };
  const wrap = (owner, name, label) => {
    const original = owner[name];
    owner[name] = function (...args) {
      const start = performance.now();
      try {
        return original.apply(this, args);
      } finally {
        note(label, start, sizeOf(args));
      }
    };
  };
  wrap(JSON, "parse", "JSON.parse");
  wrap(JSON, "stringify", "JSON.stringify");
  wrap(Storage.prototype, "setItem", "localStorage.setItem");
  wrap(TextDecoder.prototype, "decode", "TextDecoder.decode");
  wrap(TextEncoder.prototype, "encode", "TextEncoder.encode");
  wrap(Worker.prototype, "postMessage", "Worker.postMessage");
  wrap(Array.prototype, "join", "Array.join");
  wrap(String.prototype, "split", "String.split");
  // A callback is named by the start of its code (the bundle is minified)
  // and by where it was handed over: the script's places (file:line:column).
  const named = (kind, callback, from) =>
    kind + " " + String(callback).slice(0, 50).replace(/\\s+/g, " ") + (from ? " from " + from : "");
  const caller = () =>
    (new Error().stack || "")
      .split("\\n")
      .slice(3, 7)
      .map((frame) => frame.replace(/^[^@]*@/, "").replace(/^.*\\//, ""))
      .join(" < ");
  const timed = (kind, callback, from) =>
    typeof callback !== "function"
      ? callback
      : function (...args) {
          const start = performance.now();
          try {
            return callback.apply(this, args);
          } finally {
            const took = performance.now() - start;
            if (took >= MIN_MS) probe.calls.push([named(kind, callback, from), start, took, 0]);
          }
        };
  const setTimeoutOriginal = window.setTimeout;
  window.setTimeout = (callback, ...rest) => setTimeoutOriginal(timed("timeout", callback, caller()), ...rest);
  const frameOriginal = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => frameOriginal(timed("frame", callback, caller()));
  // The code editor's own steps, once an editor is on the page.
  let editorWrapped = false;
  const wrapEditor = () => {
    const content = document.querySelector(".cm-content");
    const view = content && content.cmTile && content.cmTile.root && content.cmTile.root.view;
    if (!view) return;
    editorWrapped = true;
    const prototype = Object.getPrototypeOf(view);
    for (const name of ["update", "setState", "measure", "updatePlugins", "updateAttrs"])
      wrap(prototype, name, "editor." + name);
    const state = Object.getPrototypeOf(view.state);
    wrap(state, "update", "editorState.update");
    wrap(state, "applyTransaction", "editorState.applyTransaction");
    wrap(Object.getPrototypeOf(view.viewState), "update", "editor.viewState.update");
    wrap(Object.getPrototypeOf(view.docView), "update", "editor.docView.update");
  };
  // Workers made from now on (the re-indenter's next one, the bridge's joiner).
  const onmessage = Object.getOwnPropertyDescriptor(Worker.prototype, "onmessage");
  Object.defineProperty(Worker.prototype, "onmessage", {
    configurable: true,
    get() { return onmessage.get.call(this); },
    set(handler) { onmessage.set.call(this, timed("worker message", handler)); },
  });
  const portMessage = Object.getOwnPropertyDescriptor(MessagePort.prototype, "onmessage");
  Object.defineProperty(MessagePort.prototype, "onmessage", {
    configurable: true,
    get() { return portMessage.get.call(this); },
    set(handler) { portMessage.set.call(this, timed("port message", handler)); },
  });
  // The bridge's replies: from the event's capture to the end of its target's listeners.
  let replyAt = 0;
  window.addEventListener("quorvell:reply", () => { replyAt = performance.now(); }, true);
  const watchReplies = () => document.addEventListener("quorvell:reply", (event) => {
    const detail = event.detail;
    note("bridge reply " + (typeof detail === "string" ? detail.slice(0, detail.indexOf(":") + 2) : ""), replyAt,
      typeof detail === "string" ? detail.length : 0);
  });
  setTimeoutOriginal(watchReplies, 0);
  new MutationObserver((records) => {
    probe.mutations.push([performance.now(), records.length]);
    if (!editorWrapped) wrapEditor();
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
`;

/** Takes what the probe noted, and empties it. */
export const TAKE = `
  const probe = window.__probe;
  if (!probe) return null;
  const taken = { calls: probe.calls, mutations: probe.mutations };
  probe.calls = [];
  probe.mutations = [];
  return taken;
`;

/**
 * Lines telling what ran in each gap of `gaps` ([from, length] in ms after
 * the press) longer than `over` ms; `pressedAt` is the press's time in the
 * page's clock.
 */
export function attribute(gaps, taken, pressedAt, over = 40) {
  if (!taken) return ["(no probe)"];
  const lines = [];
  for (const [from, length] of gaps) {
    if (length <= over) continue;
    const start = pressedAt + from;
    const end = start + length;
    const inside = taken.calls.filter(([, at, took]) => at < end && at + took > start).sort((a, b) => a[1] - b[1]);
    // Calls nest (a timer callback that writes storage): the union counts once.
    let covered = 0;
    let reached = start;
    for (const [, at, took] of inside) {
      const from = Math.max(reached, at);
      const to = Math.min(end, at + took);
      if (to > from) covered += to - from;
      reached = Math.max(reached, to);
    }
    const commits = taken.mutations.filter(([at]) => at >= start && at <= end + 1);
    lines.push(
      `  gap ${length} ms at ${from} ms: timed calls ${covered.toFixed(0)} ms, ` +
        `DOM mutation batches ${commits.length} (${commits.reduce((n, [, count]) => n + count, 0)} records)`,
    );
    for (const [label, at, took, size] of inside)
      lines.push(
        `    +${(at - start).toFixed(0).padStart(4)} ${took.toFixed(1).padStart(6)} ms  ${label}${size ? `  (${size})` : ""}`,
      );
  }
  return lines;
}
