// @ts-check
// The shell's script in the isolated world (top frame, document start), the
// only one that can reach the bridge's message handlers. The shell runs it
// with the bridge's protocol (bridge_protocol.json), whose names and kinds
// are the ones below.
//
// A call arrives as "<id>:<message text>". Its reply leaves as "<id>:" and
// then the kind "done" with the answer text, or "failed" with the error
// message; a large answer, which comes as the number of its pieces, leaves
// piece by piece in order, as "piece" and for the last "done". A large
// answer whose one long text member comes apart is first announced as
// "textMember" with [rest, member], the rest being the answer's JSON text
// with null in the member's place; its pieces are then the member's text.
// Texts cross between the worlds as they are, so an answer is handed on
// without being encoded again.
/** @param {import("./types").BridgeProtocol} protocol */
function bridgeWorld(protocol) {
  const world = /** @type {import("./types").WorldWindow} */ (/** @type {unknown} */ (window));
  const handlers = world.webkit.messageHandlers;
  const handler = /** @type {import("./types").CallHandler} */ (handlers[protocol.callHandler]);
  const pieceHandler = /** @type {import("./types").PieceHandler} */ (handlers[protocol.pieceHandler]);
  const partHandler = /** @type {import("./types").CallPartHandler} */ (handlers[protocol.callPartHandler]);
  const { reply: kinds, callPart } = protocol;
  // A long call goes in parts, each after the last was taken, so that other
  // calls are served in between. A part never ends between the two halves
  // of a character beyond the basic plane.
  const PART = protocol.callPartUnits;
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
      const answer = await partHandler.postMessage(
        call + ":" + (last ? callPart.last : callPart.more) + text.slice(at, end),
      );
      if (last) return /** @type {import("./types").CallAnswer} */ (answer);
      call = /** @type {number} */ (answer);
      at = end;
    }
  };
  /** @param {string} detail */
  const reply = (detail) => document.dispatchEvent(new CustomEvent(protocol.replyEvent, { detail }));
  /** @param {string} id */
  const failed = (id) => /** @param {any} error */ (error) =>
    reply(id + ":" + kinds.failed + String(error && error.message !== undefined ? error.message : error));
  // Pieces are asked for a few at a time and handed on in their order. All
  // at once, their replies would come in a burst that the engine reads in
  // one go, holding up drawing for as long as the burst takes.
  const PIECES_IN_FLIGHT = protocol.piecesInFlight;
  /**
   * @param {string} id
   * @param {import("./types").LargeAnswer} large
   */
  const fetchPieces = (id, { answer, pieces, rest, member }) => {
    if (typeof rest === "string") reply(id + ":" + kinds.textMember + JSON.stringify([rest, member]));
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
            reply(id + ":" + (next === pieces - 1 ? kinds.done : kinds.piece) + arrived[next]);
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
  document.addEventListener(protocol.callEvent, (event) => {
    const detail = /** @type {CustomEvent} */ (event).detail;
    if (typeof detail !== "string") return;
    const colon = detail.indexOf(":");
    const id = detail.slice(0, colon);
    if (colon < 1 || !/^[0-9]+$/.test(id)) return;
    send(detail.slice(colon + 1)).then((answer) => {
      if (typeof answer === "string") reply(id + ":" + kinds.done + answer);
      else fetchPieces(id, answer);
    }, failed(id));
  });
  /** @type {import("./types").Emit} */
  const emit = (id, event, payload) => {
    document.dispatchEvent(new CustomEvent(protocol.emitEvent, { detail: JSON.stringify({ id, event, payload }) }));
  };
  world[protocol.emitFunction] = emit;
}
