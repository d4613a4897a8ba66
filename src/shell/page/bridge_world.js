// @ts-check
// The shell's script in the isolated world (top frame, document start), the
// only one that can reach the bridge's message handlers.
//
// A call arrives as "<id>:<message text>". Its reply leaves as
// "<id>:1<answer text>" or "<id>:0<error message>"; a large answer, which
// comes as the number of its pieces, leaves piece by piece in order as
// "<id>:2<piece>" and "<id>:1<last piece>". A large answer whose one long
// text member comes apart is first announced as "<id>:3[rest, member]", the
// rest being the answer's JSON text with null in the member's place; its
// pieces are then the member's text. Texts cross between the worlds as they
// are, so an answer is handed on without being encoded again.
(() => {
  const world = /** @type {import("./types").WorldWindow} */ (/** @type {unknown} */ (window));
  const handler = world.webkit.messageHandlers.quorvell;
  const pieceHandler = world.webkit.messageHandlers.quorvellPiece;
  const partHandler = world.webkit.messageHandlers.quorvellCallPart;
  // A long call goes in parts, each after the last was taken, so that other
  // calls are served in between. A part never ends between the two halves
  // of a character beyond the basic plane. The native build checks that
  // this is the length it documents.
  const PART = 65536;
  /**
   * @param {string} text
   * @returns {Promise<import("./types").CallAnswer>}
   */
  const send = async (text) => {
    if (text.length <= PART) return handler.postMessage(text);
    let call = 0;
    for (let at = 0; ;) {
      let end = Math.min(text.length, at + PART);
      const unit = text.charCodeAt(end - 1);
      if (end < text.length && unit >= 0xd800 && unit <= 0xdbff) end--;
      const last = end === text.length;
      const answer = await partHandler.postMessage(call + (last ? ":1" : ":0") + text.slice(at, end));
      if (last) return /** @type {import("./types").CallAnswer} */ (answer);
      call = /** @type {number} */ (answer);
      at = end;
    }
  };
  /** @param {string} detail */
  const reply = (detail) => document.dispatchEvent(new CustomEvent("quorvell:reply", { detail }));
  /** @param {string} id */
  const failed = (id) => /** @param {any} error */ (error) =>
    reply(id + ":0" + String(error && error.message !== undefined ? error.message : error));
  // Pieces are asked for a few at a time and handed on in their order. All
  // at once, their replies would come in a burst that the engine reads in
  // one go, holding up drawing for as long as the burst takes.
  const PIECES_IN_FLIGHT = 2;
  /**
   * @param {string} id
   * @param {import("./types").LargeAnswer} large
   */
  const fetchPieces = (id, { answer, pieces, rest, member }) => {
    if (typeof rest === "string") reply(id + ":3" + JSON.stringify([rest, member]));
    /** @type {(string | null)[]} */
    const arrived = [];
    let asked = 0;
    let next = 0;
    let broken = false;
    const ask = () => {
      const i = asked++;
      pieceHandler.postMessage(answer + ":" + i).then(
        (piece) => {
          if (broken) return;
          arrived[i] = String(piece);
          for (; next < pieces && arrived[next] !== undefined; next++) {
            reply(id + (next === pieces - 1 ? ":1" : ":2") + arrived[next]);
            arrived[next] = null;
          }
          if (asked < pieces) ask();
        },
        (error) => {
          if (broken) return;
          broken = true;
          failed(id)(error);
        },
      );
    };
    while (asked < Math.min(pieces, PIECES_IN_FLIGHT)) ask();
  };
  document.addEventListener("quorvell:call", (event) => {
    const detail = /** @type {CustomEvent} */ (event).detail;
    if (typeof detail !== "string") return;
    const colon = detail.indexOf(":");
    const id = detail.slice(0, colon);
    if (colon < 1 || !/^[0-9]+$/.test(id)) return;
    send(detail.slice(colon + 1)).then((answer) => {
      if (typeof answer === "string") reply(id + ":1" + answer);
      else fetchPieces(id, answer);
    }, failed(id));
  });
  world.__quorvellEmit = (id, event, payload) =>
    document.dispatchEvent(new CustomEvent("quorvell:event", { detail: JSON.stringify({ id, event, payload }) }));
})();
