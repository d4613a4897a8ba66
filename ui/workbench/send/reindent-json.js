// Re-indents JSON text by two spaces in one pass, without building values:
// numbers and strings are copied exactly as written, and object members keep
// their order and duplicates. The layout is the one JSON.stringify(value,
// null, 2) writes. Text that is not one JSON value is returned unchanged, and
// so is a value nested so deeply that its indentation would make it more
// than 64 times as long (or longer than an engine's longest string): showing
// it as it came beats holding a gigabyte of blanks.
//
// The pass reads the text's characters and writes the layout as UTF-8 into
// one byte buffer (layOutJson answers it, or null for text it leaves as it
// is), which is decoded once at the end: far quicker in this engine than
// gathering millions of small strings, and than encoding the whole text
// first, which takes longer than the pass itself. A worker hands the bytes
// over instead, which costs nothing, where a text would be copied. Text with
// a lone surrogate, which UTF-8 could not carry, is returned unchanged too.
//
// Everything the pass changes lives in this one function's own variables,
// and the helpers only read their arguments: the engine then keeps the hot
// state in registers rather than in a shared scope.
//
// This file imports nothing, so that the same text serves the page, which
// imports it, and the re-indenting worker, which runs it as a classic script
// without its last line, the exports (reindent.ts).
function layOutJson(text) {
  var LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?:^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  if (typeof text.isWellFormed === "function" ? !text.isWellFormed() : LONE_SURROGATE.test(text)) return null;
  var length = text.length;
  var maxOutput = Math.min(536870888, 64 * length + 4096);
  // The output always has room for the rest of the input copied as it is,
  // one byte a character; line breaks, indentation and strings (whose
  // characters may take up to three bytes) need a check. Twice the input
  // holds the usual layout, so the buffer seldom has to grow (a copy of
  // megabytes).
  var out = new Uint8Array(Math.min(maxOutput, 2 * length + 4096));
  var o = 0;
  var p = 0;
  var ascii = true;
  // objects[d] is 1 for an object, 0 for an array, at nesting depth d + 1.
  var objects = new Uint8Array(64);
  var depth = 0;
  // Whether a member name comes before the next value.
  var named = false;
  var c, k, k2, end, need;

  value: for (;;) {
    p = skipSpace(text, p, length);
    if (named) {
      if (p >= length || text.charCodeAt(p) !== 34) return null;
      end = stringEnd(text, p, length);
      if (end < 0) return null;
      k = skipSpace(text, end, length);
      if (k >= length || text.charCodeAt(k) !== 58) return null;
      if (o + 2 > maxOutput) return null;
      // Room for the name written in the most bytes, then the rest as it is.
      need = o + 3 * (end - p) + (length - end) + 2;
      if (need > out.length) out = grown(out, o, need);
      k2 = copyString(text, out, o, p, end);
      if (k2 - o !== end - p) ascii = false;
      o = k2;
      out[o++] = 58;
      out[o++] = 32;
      p = skipSpace(text, k + 1, length);
    }
    if (p >= length) return null;
    c = text.charCodeAt(p);
    if (c === 123 || c === 91) {
      k = skipSpace(text, p + 1, length);
      if (k < length && text.charCodeAt(k) === c + 2) {
        // An empty container: its two bytes take the place of at least two.
        out[o++] = c;
        out[o++] = c + 2;
        p = k + 1;
      } else {
        if (depth === objects.length) objects = grown(objects, depth, 2 * depth);
        objects[depth++] = c === 123 ? 1 : 0;
        if (o + 2 + 2 * depth > maxOutput) return null;
        need = o + (length - p) + 2 + 2 * depth;
        if (need > out.length) out = grown(out, o, need);
        out[o++] = c;
        out[o++] = 10;
        for (end = o + 2 * depth; o < end;) out[o++] = 32;
        p = k;
        named = c === 123;
        continue value;
      }
    } else if (c === 34) {
      k = stringEnd(text, p, length);
      if (k < 0) return null;
      need = o + 3 * (k - p) + (length - k);
      if (need > out.length) out = grown(out, o, need);
      end = copyString(text, out, o, p, k);
      if (end - o !== k - p) ascii = false;
      o = end;
      p = k;
    } else {
      if (c === 45 || (c >= 48 && c <= 57)) k = numberEnd(text, p, length);
      else if (c === 116) k = literalEnd(text, p, length, "true");
      else if (c === 102) k = literalEnd(text, p, length, "false");
      else if (c === 110) k = literalEnd(text, p, length, "null");
      else k = -1;
      if (k < 0) return null;
      // Numbers and literals are ASCII.
      for (; p < k; p++) out[o++] = text.charCodeAt(p);
    }

    // After a value: closers, then a comma before the next value, or the end.
    for (;;) {
      p = skipSpace(text, p, length);
      if (depth === 0) break value;
      if (p >= length) return null;
      c = text.charCodeAt(p);
      if (c === 44) {
        if (o + 2 + 2 * depth > maxOutput) return null;
        need = o + (length - p) + 2 + 2 * depth;
        if (need > out.length) out = grown(out, o, need);
        out[o++] = 44;
        out[o++] = 10;
        for (end = o + 2 * depth; o < end;) out[o++] = 32;
        p++;
        named = objects[depth - 1] === 1;
        continue value;
      }
      if (c !== (objects[depth - 1] === 1 ? 125 : 93)) return null;
      depth--;
      if (o + 2 + 2 * depth > maxOutput) return null;
      need = o + (length - p) + 2 + 2 * depth;
      if (need > out.length) out = grown(out, o, need);
      out[o++] = 10;
      for (end = o + 2 * depth; o < end;) out[o++] = 32;
      out[o++] = c;
      p++;
    }
  }
  if (p !== length) return null;
  return { bytes: out.subarray(0, o), ascii: ascii };
}

function reindentJson(text) {
  var laidOut = layOutJson(text);
  return laidOut === null ? text : decodeLaidOut(laidOut.bytes, laidOut.ascii);
}

// ASCII reads the same in every decoder; this one is the quickest here on
// the whole text at once.
function decodeLaidOut(bytes, ascii) {
  return new TextDecoder(ascii ? "windows-1252" : "utf-8", { ignoreBOM: true }).decode(bytes);
}

// Writes the characters from `from` to `to` as UTF-8 at `o`, where the
// caller made room for three bytes a character; answers the end. The text
// has no lone surrogate.
function copyString(text, out, o, from, to) {
  var c, point;
  for (var p = from; p < to; p++) {
    c = text.charCodeAt(p);
    if (c < 0x80) {
      out[o++] = c;
    } else if (c < 0x800) {
      out[o++] = 0xc0 | (c >> 6);
      out[o++] = 0x80 | (c & 63);
    } else if (c < 0xd800 || c > 0xdbff) {
      out[o++] = 0xe0 | (c >> 12);
      out[o++] = 0x80 | ((c >> 6) & 63);
      out[o++] = 0x80 | (c & 63);
    } else {
      point = ((c - 0xd800) << 10) + (text.charCodeAt(++p) - 0xdc00) + 0x10000;
      out[o++] = 0xf0 | (point >> 18);
      out[o++] = 0x80 | ((point >> 12) & 63);
      out[o++] = 0x80 | ((point >> 6) & 63);
      out[o++] = 0x80 | (point & 63);
    }
  }
  return o;
}

// A bigger copy of `bytes` holding its first `used` bytes and room for `need`.
function grown(bytes, used, need) {
  var bigger = new Uint8Array(Math.max(need, bytes.length * 2));
  bigger.set(bytes.subarray(0, used));
  return bigger;
}

function skipSpace(text, p, length) {
  var s;
  while (p < length && ((s = text.charCodeAt(p)) === 32 || s === 10 || s === 13 || s === 9)) p++;
  return p;
}

function isHex(h) {
  return (h >= 48 && h <= 57) || (h >= 65 && h <= 70) || (h >= 97 && h <= 102);
}

// The index after the string that starts at `start`, or -1.
function stringEnd(text, start, length) {
  var p = start + 1;
  var s, e;
  while (p < length) {
    s = text.charCodeAt(p);
    if (s === 34) return p + 1;
    if (s === 92) {
      e = text.charCodeAt(p + 1);
      if (e === 117) {
        if (!(
          isHex(text.charCodeAt(p + 2)) &&
          isHex(text.charCodeAt(p + 3)) &&
          isHex(text.charCodeAt(p + 4)) &&
          isHex(text.charCodeAt(p + 5))
        ))
          return -1;
        p += 6;
      } else if (e === 34 || e === 92 || e === 47 || e === 98 || e === 102 || e === 110 || e === 114 || e === 116) {
        p += 2;
      } else {
        return -1;
      }
    } else if (s < 32) {
      return -1;
    } else {
      p++;
    }
  }
  return -1;
}

function digitsEnd(text, p, length) {
  var d;
  while (p < length && (d = text.charCodeAt(p)) >= 48 && d <= 57) p++;
  return p;
}

// The index after the number that starts at `start`, or -1.
function numberEnd(text, start, length) {
  var p = start;
  var d, after;
  if (text.charCodeAt(p) === 45) p++;
  d = text.charCodeAt(p);
  if (d === 48) p++;
  else if (d >= 49 && d <= 57) p = digitsEnd(text, p + 1, length);
  else return -1;
  if (text.charCodeAt(p) === 46) {
    after = digitsEnd(text, p + 1, length);
    if (after === p + 1) return -1;
    p = after;
  }
  d = text.charCodeAt(p);
  if (d === 101 || d === 69) {
    p++;
    d = text.charCodeAt(p);
    if (d === 43 || d === 45) p++;
    after = digitsEnd(text, p, length);
    if (after === p) return -1;
    p = after;
  }
  return p;
}

// The index after the literal `word` when it starts at `start`, or -1.
function literalEnd(text, start, _length, word) {
  return text.startsWith(word, start) ? start + word.length : -1;
}

export { layOutJson, reindentJson };
