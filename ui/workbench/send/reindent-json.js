// Re-indents JSON text by two spaces in one pass, without building values:
// numbers and strings are copied exactly as written, and object members keep
// their order and duplicates. The layout is the one JSON.stringify(value,
// null, 2) writes. Text that is not one JSON value is returned unchanged, and
// so is a value nested so deeply that its indentation would make it more
// than 64 times as long (or longer than an engine's longest string): showing
// it as it came beats holding a gigabyte of blanks.
//
// The output is gathered as pieces that are joined every few thousand, so a
// large body does not leave millions of tiny strings for the collector.
//
// This file is a plain script with no imports so that the same text can be
// evaluated in the page and inside a worker.
function reindentJson(text) {
  var length = text.length;
  var MAX_OUTPUT = Math.min(536870888, 64 * length + 4096);
  var outLength = 0;
  var pieces = [];
  var chunks = [];
  var pos = 0;
  // containers[d] is true for an object, false for an array.
  var containers = [];
  var depth = 0;
  var wantValue = true;
  // Line breaks with the indentation of each depth, alone and with the
  // punctuation that comes before or after them.
  var breaks = ["\n"];
  var c, end, isObject, piece;

  function lineBreak(level) {
    while (breaks.length <= level) breaks.push(breaks[breaks.length - 1] + "  ");
    return breaks[level];
  }

  function skipSpace(p) {
    while (p < length) {
      var s = text.charCodeAt(p);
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
    for (;;) {
      if (p >= length) return -1;
      var s = text.charCodeAt(p);
      if (s === 34) return p + 1;
      if (s === 92) {
        var e = text.charCodeAt(p + 1);
        if (e === 117) {
          if (!(isHex(text.charCodeAt(p + 2)) && isHex(text.charCodeAt(p + 3)) &&
                isHex(text.charCodeAt(p + 4)) && isHex(text.charCodeAt(p + 5)))) return -1;
          p += 6;
        } else if (e === 34 || e === 92 || e === 47 || e === 98 || e === 102 || e === 110 ||
                   e === 114 || e === 116) {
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
  }

  function digitsEnd(p) {
    while (p < length) {
      var d = text.charCodeAt(p);
      if (d < 48 || d > 57) break;
      p++;
    }
    return p;
  }

  // The index after the number that starts at `start`, or -1.
  function numberEnd(start) {
    var p = start;
    if (text.charCodeAt(p) === 45) p++;
    var d = text.charCodeAt(p);
    if (d === 48) p++;
    else if (d >= 49 && d <= 57) p = digitsEnd(p + 1);
    else return -1;
    if (text.charCodeAt(p) === 46) {
      var fraction = digitsEnd(p + 1);
      if (fraction === p + 1) return -1;
      p = fraction;
    }
    d = text.charCodeAt(p);
    if (d === 101 || d === 69) {
      p++;
      d = text.charCodeAt(p);
      if (d === 43 || d === 45) p++;
      var exponent = digitsEnd(p);
      if (exponent === p) return -1;
      p = exponent;
    }
    return p;
  }

  // False once the output has grown past what one string can hold.
  function emit(value) {
    outLength += value.length;
    pieces.push(value);
    if (pieces.length >= 4096) {
      chunks.push(pieces.join(""));
      pieces = [];
    }
    return outLength <= MAX_OUTPUT;
  }

  // Copies the member name at `p` with ": " after it; the index after its
  // colon, or -1 when the name or the colon is missing.
  function memberName(p) {
    p = skipSpace(p);
    if (text.charCodeAt(p) !== 34) return -1;
    var nameEnd = stringEnd(p);
    if (nameEnd < 0) return -1;
    var colon = skipSpace(nameEnd);
    if (text.charCodeAt(colon) !== 58) return -1;
    // A name written right before its colon is copied with it in one piece.
    if (!emit(colon === nameEnd ? text.slice(p, nameEnd + 1) + " " : text.slice(p, nameEnd) + ": ")) return -1;
    return colon + 1;
  }

  for (;;) {
    pos = skipSpace(pos);
    c = text.charCodeAt(pos);
    if (wantValue) {
      if (c === 123 || c === 91) {
        isObject = c === 123;
        end = skipSpace(pos + 1);
        if (text.charCodeAt(end) === (isObject ? 125 : 93)) {
          emit(isObject ? "{}" : "[]");
          pos = end + 1;
          wantValue = false;
          continue;
        }
        containers.push(isObject);
        depth++;
        if (!emit((isObject ? "{" : "[") + lineBreak(depth))) return text;
        pos = end;
        if (isObject && (pos = memberName(pos)) < 0) return text;
        continue;
      }
      if (c === 34) end = stringEnd(pos);
      else if (c === 45 || (c >= 48 && c <= 57)) end = numberEnd(pos);
      else if (c === 116) end = text.startsWith("true", pos) ? pos + 4 : -1;
      else if (c === 102) end = text.startsWith("false", pos) ? pos + 5 : -1;
      else if (c === 110) end = text.startsWith("null", pos) ? pos + 4 : -1;
      else end = -1;
      if (end < 0) return text;
      piece = text.slice(pos, end);
      pos = end;
      // A value followed at once by a comma is copied with it.
      if (depth > 0 && text.charCodeAt(pos) === 44) {
        piece = text.slice(end - piece.length, end + 1);
        pos++;
        if (!emit(piece + lineBreak(depth))) return text;
        if (containers[depth - 1] && (pos = memberName(pos)) < 0) return text;
        continue;
      }
      emit(piece);
      wantValue = false;
      continue;
    }
    if (depth === 0) break;
    isObject = containers[depth - 1];
    if (c === 44) {
      pos++;
      if (!emit("," + lineBreak(depth))) return text;
      if (isObject && (pos = memberName(pos)) < 0) return text;
      wantValue = true;
    } else if (c === (isObject ? 125 : 93)) {
      containers.pop();
      depth--;
      if (!emit(lineBreak(depth) + (isObject ? "}" : "]"))) return text;
      pos++;
    } else {
      return text;
    }
  }
  if (pos !== length) return text;
  chunks.push(pieces.join(""));
  return chunks.join("");
}
