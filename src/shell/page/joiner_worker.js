// @ts-check
// The worker that joins and parses a large answer's pieces off the page's
// thread: parsing a long answer there would hold up drawing for a
// noticeable while. It takes [id, piece] and [id, last piece, true], which
// it answers with [id, true, value] or [id, false, message], and [id] to
// forget an answer. The bridge's page script starts it from this text.
/** @type {Map<unknown, string[]>} */
const parts = new Map();
onmessage = (event) => {
  const [id, piece, last] = event.data;
  if (piece === undefined) {
    parts.delete(id);
    return;
  }
  const got = parts.get(id) || [];
  got.push(piece);
  if (!last) {
    parts.set(id, got);
    return;
  }
  parts.delete(id);
  let answer;
  try {
    answer = [id, true, JSON.parse(got.join(""))];
  } catch (error) {
    answer = [id, false, String(error)];
  }
  postMessage(answer);
};
