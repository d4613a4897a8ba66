// Re-indents JSON text by two spaces in one pass, without building values:
// numbers and strings are copied exactly as written, and object members keep
// their order and duplicates. The layout is the one JSON.stringify(value,
// null, 2) writes. Text that is not one JSON value is returned unchanged, and
// so is a value nested so deeply that its indentation would make it more
// than 64 times as long (or longer than an engine's longest string): showing
// it as it came beats holding a gigabyte of blanks.
//
// The pass reads the text's UTF-8 bytes and writes the layout into one byte
// buffer, which is decoded once at the end: far quicker in this engine than
// gathering millions of small strings. Text with a lone surrogate, which its
// bytes could not carry, is returned unchanged too.
//
// This file is a plain script with no imports so that the same text can be
// evaluated in the page and inside a worker.
function reindentJson(text) {
  var LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?:^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  if (typeof text.isWellFormed === "function" ? !text.isWellFormed() : LONE_SURROGATE.test(text)) return text;
  var input = new TextEncoder().encode(text);
  var length = input.length;
  var MAX_OUTPUT = Math.min(536870888, 64 * length + 4096);
  var out = new Uint8Array(length + (length >> 1) + 4096);
  var o = 0;
  var pos = 0;
  // containers[d] is true for an object, false for an array.
  var containers = [];
  var depth = 0;
  var wantValue = true;
  var c, end, isObject, closer;

  function at(p) {
    return p < length ? input[p] : -1;
  }

  // Makes room for `extra` bytes besides the rest of the input, which is never
  // longer when copied; false once the output would grow past MAX_OUTPUT.
  function room(extra) {
    if (o + extra > MAX_OUTPUT) return false;
    var need = o + (length - pos) + extra;
    if (need > out.length) {
      var bigger = new Uint8Array(Math.max(need, out.length * 2));
      bigger.set(out.subarray(0, o));
      out = bigger;
    }
    return true;
  }

  function lineBreak(level) {
    out[o++] = 10;
    for (var k = 2 * level; k > 0; k--) out[o++] = 32;
  }

  function copy(from, to) {
    if (to - from > 32) {
      out.set(input.subarray(from, to), o);
      o += to - from;
    } else {
      while (from < to) out[o++] = input[from++];
    }
  }

  function skipSpace(p) {
    while (p < length) {
      var s = input[p];
      if (s !== 32 && s !== 10 && s !== 13 && s !== 9) break;
      p++;
    }
    return p;
  }

  function isHex(h) {
    return (h >= 48 && h <= 57) || (h >= 65 && h <= 70) || (h >= 97 && h <= 102);
  }

  // The index after the string that starts at `start`, or -1.
  function stringEnd(start) {
    var p = start + 1;
    while (p < length) {
      var s = input[p];
      if (s === 34) return p + 1;
      if (s === 92) {
        var e = at(p + 1);
        if (e === 117) {
          if (!(isHex(at(p + 2)) && isHex(at(p + 3)) && isHex(at(p + 4)) && isHex(at(p + 5)))) return -1;
          p += 6;
        } else if (e === 34 || e === 92 || e === 47 || e === 98 || e === 102 || e === 110 || e === 114 ||
                   e === 116) {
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

  function digitsEnd(p) {
    while (p < length) {
      var d = input[p];
      if (d < 48 || d > 57) break;
      p++;
    }
    return p;
  }

  // The index after the number that starts at `start`, or -1.
  function numberEnd(start) {
    var p = start;
    if (at(p) === 45) p++;
    var d = at(p);
    if (d === 48) p++;
    else if (d >= 49 && d <= 57) p = digitsEnd(p + 1);
    else return -1;
    if (at(p) === 46) {
      var fraction = digitsEnd(p + 1);
      if (fraction === p + 1) return -1;
      p = fraction;
    }
    d = at(p);
    if (d === 101 || d === 69) {
      p++;
      d = at(p);
      if (d === 43 || d === 45) p++;
      var exponent = digitsEnd(p);
      if (exponent === p) return -1;
      p = exponent;
    }
    return p;
  }

  // The index after the literal `word` when it starts at `start`, or -1.
  function literalEnd(start, word) {
    for (var k = 0; k < word.length; k++) {
      if (at(start + k) !== word.charCodeAt(k)) return -1;
    }
    return start + word.length;
  }

  // Copies the member name at `p` with ": " after it; the index after its
  // colon, or -1 when the name or the colon is missing or the output too long.
  function memberName(p) {
    p = skipSpace(p);
    if (at(p) !== 34) return -1;
    var nameEnd = stringEnd(p);
    if (nameEnd < 0) return -1;
    var colon = skipSpace(nameEnd);
    if (at(colon) !== 58) return -1;
    pos = p;
    if (!room(2)) return -1;
    copy(p, nameEnd);
    out[o++] = 58;
    out[o++] = 32;
    return colon + 1;
  }

  for (;;) {
    pos = skipSpace(pos);
    c = at(pos);
    if (wantValue) {
      if (c === 123 || c === 91) {
        isObject = c === 123;
        closer = isObject ? 125 : 93;
        end = skipSpace(pos + 1);
        if (at(end) === closer) {
          if (!room(2)) return text;
          out[o++] = c;
          out[o++] = closer;
          pos = end + 1;
          wantValue = false;
          continue;
        }
        containers.push(isObject);
        depth++;
        if (!room(2 + 2 * depth)) return text;
        out[o++] = c;
        lineBreak(depth);
        pos = end;
        if (isObject && (pos = memberName(pos)) < 0) return text;
        continue;
      }
      if (c === 34) end = stringEnd(pos);
      else if (c === 45 || (c >= 48 && c <= 57)) end = numberEnd(pos);
      else if (c === 116) end = literalEnd(pos, "true");
      else if (c === 102) end = literalEnd(pos, "false");
      else if (c === 110) end = literalEnd(pos, "null");
      else end = -1;
      if (end < 0) return text;
      copy(pos, end);
      pos = end;
      wantValue = false;
      continue;
    }
    if (depth === 0) break;
    isObject = containers[depth - 1];
    if (c === 44) {
      pos++;
      if (!room(2 + 2 * depth)) return text;
      out[o++] = 44;
      lineBreak(depth);
      if (isObject && (pos = memberName(pos)) < 0) return text;
      wantValue = true;
    } else if (c === (isObject ? 125 : 93)) {
      containers.pop();
      depth--;
      if (!room(2 + 2 * depth)) return text;
      lineBreak(depth);
      out[o++] = c;
      pos++;
    } else {
      return text;
    }
  }
  if (pos !== length) return text;
  return new TextDecoder("utf-8", { ignoreBOM: true }).decode(out.subarray(0, o));
}
