// The re-indenting worker, whose script is reindent-json.js and then this
// file. A body comes in pieces, [id, piece] and last [id, piece, packFrom].
// The answer is [id, null, 0, false, packs] for a body left as it is, or
// [id, buffer, length, ascii, packs] with the laid-out text's bytes, whose
// buffer moves to the page instead of being copied. For a text longer than
// packFrom, the body as it came is then deflated too, answered as
// [id, "packed", buffer or null, ascii]; `packs` says whether that follows.
// The body is the smaller of the two and quicker to deflate, and the
// laid-out bytes go to the page at once, without a copy kept here. Once
// read, they come back as [buffer] and end here.

/* global layOutJson -- reindent-json.js, which runs first, defines it (reindent-worker-globals.d.ts) */
var pieces = new Map();

function pack(id, bytes, ascii) {
  var failed = function () {
    self.postMessage([id, "packed", null, ascii]);
  };
  try {
    var stream = new CompressionStream("deflate");
    var writer = stream.writable.getWriter();
    writer
      .write(bytes)
      .then(function () {
        return writer.close();
      })
      .catch(function () {});
    new Response(stream.readable).arrayBuffer().then(function (packed) {
      self.postMessage([id, "packed", packed, ascii], [packed]);
    }, failed);
  } catch (ignored) {
    failed();
  }
}

self.onmessage = function (event) {
  if (event.data.length < 2) return;
  var id = event.data[0];
  var got = pieces.get(id);
  if (!got) pieces.set(id, (got = []));
  got.push(event.data[1]);
  if (event.data.length < 3) return;
  pieces.delete(id);
  var packFrom = event.data[2];
  var text = got.length === 1 ? got[0] : got.join("");
  var canPack = typeof CompressionStream === "function" && typeof Response === "function";
  var laidOut = null;
  try {
    laidOut = layOutJson(text);
  } catch (ignored) {
    // Too long to lay out: it stays as it came.
  }
  if (laidOut === null) {
    // UTF-8 cannot carry a lone surrogate, so such a text stays unpacked.
    var packsText = canPack && text.length > packFrom && typeof text.isWellFormed === "function" && text.isWellFormed();
    self.postMessage([id, null, 0, false, packsText]);
    if (packsText) pack(id, new TextEncoder().encode(text), false);
    return;
  }
  var bytes = laidOut.bytes;
  // A laid-out text is longer than its body, which is well formed.
  var packs = canPack && bytes.length > packFrom;
  self.postMessage([id, bytes.buffer, bytes.length, laidOut.ascii, packs], [bytes.buffer]);
  if (packs) pack(id, new TextEncoder().encode(text), laidOut.ascii);
};
