// @ts-check
// The page's global __QUORVELL__ (main world, top frame, document start). It
// talks to the isolated world's script through DOM events whose details are
// texts (bridge_world.js says which). The shell runs it with the bridge's
// protocol (bridge_protocol.json) and the text of the joiner worker
// (joiner_worker.js).
//
// A large answer comes in pieces, which go on to the joiner as they arrive;
// it joins and parses them there, since parsing a long answer here would
// hold up drawing for a noticeable while. An answer whose bulk is one text
// member sends that text apart, as it is: it is never parsed, and the small
// rest is parsed here. The member is the pieces' join, which the engine
// makes flat only where something reads across them, or what the call's
// readLongText makes of the pieces.
/**
 * @param {import("./types").BridgeProtocol} protocol
 * @param {string} joinerSource
 */
function bridgePage(protocol, joinerSource) {
  const page = /** @type {import("./types").PageWindow} */ (/** @type {unknown} */ (window));
  if (page.__QUORVELL__) return;
  const kinds = protocol.reply;
  /**
   * @typedef {{
   *   resolve: (value: unknown) => void,
   *   reject: (reason: unknown) => void,
   *   readLongText?: import("./types").ReadLongText,
   * }} Call
   */
  /** @type {Map<number, Call>} */
  const pending = new Map();
  /** @type {Map<number, { event: string, handler: (payload: unknown) => void }>} */
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  /**
   * @param {Call} call
   * @param {() => unknown} parse
   */
  const settle = (call, parse) => {
    let value;
    try {
      value = parse();
    } catch (e) {
      call.reject(String(e));
      return;
    }
    call.resolve(value);
  };
  /** @type {string | null} */
  let joinerUrl = null;
  /** @type {Worker | null} */
  let joiner = null;
  // Calls whose pieces went to the worker, and the pieces of those that could not.
  /** @type {Map<number, { call: Call, keptOnThread?: string[] }>} */
  const joining = new Map();
  const stopJoiner = () => {
    if (joiner) joiner.terminate();
    joiner = null;
  };
  const joinerFailed = () => {
    stopJoiner();
    for (const [id, entry] of joining)
      if (entry.keptOnThread === undefined) {
        joining.delete(id);
        entry.call.reject("the answer could not be read");
      }
  };
  const startJoiner = () => {
    joinerUrl = joinerUrl || URL.createObjectURL(new Blob([joinerSource], { type: "text/javascript" }));
    joiner = new Worker(joinerUrl);
    joiner.onmessage = (event) => {
      const [id, ok, value] = event.data;
      const entry = joining.get(id);
      joining.delete(id);
      if (![...joining.values()].some((e) => e.keptOnThread === undefined)) stopJoiner();
      if (!entry) return;
      if (ok) entry.call.resolve(value);
      else entry.call.reject(value);
    };
    joiner.onerror = joinerFailed;
  };
  // Large answers whose long text member comes in pieces on its own, with
  // the rest of the answer's JSON text, which holds null in its place.
  /** @typedef {{ rest: string, member: string, pieces: string[] }} MemberAnswer */
  /** @type {Map<number, MemberAnswer>} */
  const memberAnswers = new Map();
  /**
   * @param {MemberAnswer} entry
   * @param {import("./types").ReadLongText} [readLongText]
   */
  const withMember = ({ rest, member, pieces }, readLongText) => {
    const value = JSON.parse(rest);
    if (value === null || typeof value !== "object" || !Object.prototype.hasOwnProperty.call(value, member))
      throw "the answer could not be read";
    // The engine's join of the pieces, made flat only where something reads
    // across them: read a piece at a time, the text is never copied whole.
    const text = readLongText ? readLongText(pieces) : pieces.reduce((joined, piece) => joined + piece, "");
    // Defined, not assigned: the member keeps its place, whatever its name.
    Object.defineProperty(value, member, {
      value: text,
      writable: true,
      enumerable: true,
      configurable: true,
    });
    return value;
  };
  /**
   * @param {number} id
   * @param {Call} call
   * @param {string} text
   * @param {string} flag
   * @returns {boolean} whether the reply was one of a text member's
   */
  const memberReply = (id, call, text, flag) => {
    if (flag === kinds.textMember) {
      try {
        const [rest, member] = JSON.parse(text);
        memberAnswers.set(id, { rest: String(rest), member: String(member), pieces: [] });
      } catch (e) {
        pending.delete(id);
        call.reject(String(e));
      }
      return true;
    }
    const entry = memberAnswers.get(id);
    if (!entry) return false;
    if (flag === kinds.failed) {
      memberAnswers.delete(id);
      call.reject(text);
    } else {
      entry.pieces.push(text);
      if (flag === kinds.done) {
        memberAnswers.delete(id);
        settle(call, () => withMember(entry, call.readLongText));
      }
    }
    return true;
  };
  /**
   * @param {number} id
   * @param {Call} call
   * @param {string} piece
   * @param {boolean} last
   */
  const pieceArrived = (id, call, piece, last) => {
    let entry = joining.get(id);
    if (!entry) {
      entry = { call };
      try {
        if (!joiner) startJoiner();
      } catch {
        // No worker here: the pieces are kept and parsed on this thread.
        entry.keptOnThread = [];
      }
      joining.set(id, entry);
    }
    if (entry.keptOnThread) {
      entry.keptOnThread.push(piece);
      const kept = entry.keptOnThread;
      if (last) {
        joining.delete(id);
        settle(call, () => JSON.parse(kept.join("")));
      }
      return;
    }
    /** @type {Worker} */ (joiner).postMessage(last ? [id, piece, true] : [id, piece]);
  };
  document.addEventListener(protocol.replyEvent, (event) => {
    const detail = /** @type {CustomEvent} */ (event).detail;
    if (typeof detail !== "string") return;
    const colon = detail.indexOf(":");
    const id = Number(detail.slice(0, colon));
    const call = pending.get(id);
    if (!call) return;
    const flag = detail[colon + 1];
    const text = detail.slice(colon + 2);
    if (flag !== kinds.piece && flag !== kinds.textMember) pending.delete(id);
    if (memberReply(id, call, text, flag)) return;
    if (flag === kinds.failed) {
      const entry = joining.get(id);
      if (entry) {
        joining.delete(id);
        if (entry.keptOnThread === undefined && joiner) joiner.postMessage([id]);
      }
      call.reject(text);
    } else if (flag === kinds.piece || joining.has(id)) {
      pieceArrived(id, call, text, flag === kinds.done);
    } else {
      settle(call, () => JSON.parse(text));
    }
  });
  document.addEventListener(protocol.emitEvent, (event) => {
    const detail = /** @type {CustomEvent} */ (event).detail;
    if (typeof detail !== "string") return;
    const { id, event: name, payload } = JSON.parse(detail);
    const listener = listeners.get(id);
    if (listener && listener.event === name) listener.handler(JSON.parse(payload));
  });
  const TEXT_APART = protocol.callTextApartUnits;
  // An object that JSON writes as its own members, as a copy of them would
  // be written.
  /** @param {unknown} value */
  const plainObject = (value) => {
    if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
    const own = /** @type {{ toJSON?: unknown }} */ (value);
    return Object.prototype.toString.call(value) === "[object Object]" && typeof own.toJSON !== "function";
  };
  // A text that reaches the native side as it is: one whose halves of
  // characters beyond the basic plane all come in pairs, as JSON would have
  // kept them.
  /** @param {unknown} value */
  const sendsAsIs = (value) => typeof value === "string" && value.length > TEXT_APART && !/\p{Surrogate}/u.test(value);
  // The path to the first long text among the arguments' members and
  // theirs (a request's body), or none.
  /**
   * @param {unknown} args
   * @returns {string[] | null}
   */
  const longTextPath = (args) => {
    if (!plainObject(args)) return null;
    const members = /** @type {Record<string, unknown>} */ (args);
    for (const name of Object.keys(members)) {
      const value = members[name];
      if (sendsAsIs(value)) return [name];
      if (!plainObject(value)) continue;
      const inner = /** @type {Record<string, unknown>} */ (value);
      for (const innerName of Object.keys(inner)) if (sendsAsIs(inner[innerName])) return [name, innerName];
    }
    return null;
  };
  // The call's text. A long text among its arguments goes after it as it
  // is, an empty text in its place: escaped inside the call, it would be
  // escaped here and read back there for nothing. "\n", the path to its
  // place, "\n", the call, "\n", the text; a call written as JSON holds no
  // line feed.
  /**
   * @param {string} cmd
   * @param {unknown} args
   */
  const callText = (cmd, args) => {
    const path = longTextPath(args);
    if (!path) return JSON.stringify({ cmd, args });
    const members = /** @type {Record<string, unknown>} */ (args);
    const outer = path[0];
    /** @type {unknown} */
    let text;
    /** @type {Record<string, unknown>} */
    const emptied = { ...members };
    if (path.length === 1) {
      text = members[outer];
      emptied[outer] = "";
    } else {
      const inner = /** @type {Record<string, unknown>} */ (members[outer]);
      text = inner[path[1]];
      emptied[outer] = { ...inner, [path[1]]: "" };
    }
    return "\n" + JSON.stringify(path) + "\n" + JSON.stringify({ cmd, args: emptied }) + "\n" + text;
  };
  /**
   * @param {unknown} cmd
   * @param {unknown} [args]
   * @param {unknown} [readLongText]
   * @returns {Promise<unknown>}
   */
  function invoke(cmd, args, readLongText) {
    return new Promise((resolve, reject) => {
      if (typeof cmd !== "string") {
        reject("the command name must be a text");
        return;
      }
      const id = nextCall++;
      let message;
      try {
        message = callText(cmd, args === undefined ? {} : args);
      } catch (e) {
        reject(String(e));
        return;
      }
      const call = /** @type {Call} */ ({ resolve, reject });
      if (typeof readLongText === "function")
        call.readLongText = /** @type {import("./types").ReadLongText} */ (readLongText);
      pending.set(id, call);
      document.dispatchEvent(new CustomEvent(protocol.callEvent, { detail: id + ":" + message }));
    });
  }
  /**
   * @param {string} event
   * @param {(payload: unknown) => void} handler
   */
  async function listen(event, handler) {
    if (typeof handler !== "function") throw "the listener must be a function";
    const id = nextListener++;
    listeners.set(id, { event, handler });
    try {
      await invoke("plugin:event|listen", { event, handler: id });
    } catch (e) {
      listeners.delete(id);
      throw e;
    }
    return id;
  }
  /**
   * @param {string} event
   * @param {number} id
   */
  async function unlisten(event, id) {
    listeners.delete(id);
    await invoke("plugin:event|unlisten", { event, eventId: id });
  }
  Object.defineProperty(window, "__QUORVELL__", {
    value: /** @satisfies {import("./types").Bridge} */ (Object.freeze({ invoke, listen, unlisten })),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}
