// Re-indents JSON text by two spaces in one pass, without building values:
// numbers and strings are copied exactly as written, and object members keep
// their order and duplicates. Text that is not one JSON value is returned
// unchanged. The layout is the one JSON.stringify(value, null, 2) writes.
//
// This file is a plain script with no imports so that the same text can be
// evaluated in the page and inside a worker.
function reindentJson(text) {
  var length = text.length;
  var pos = 0;
  var out = "";
  // containers[d] is true for an object, false for an array.
  var containers = [];
  var depth = 0;
  var breaks = ["\n"];

  function lineBreak(level) {
    while (breaks.length <= level) breaks.push(breaks[breaks.length - 1] + "  ");
    return breaks[level];
  }

  function skipSpace() {
    while (pos < length) {
      var c = text.charCodeAt(pos);
      if (c !== 32 && c !== 10 && c !== 13 && c !== 9) return;
      pos++;
    }
  }

  function isHex(c) {
    return (c >= 48 && c <= 57) || (c >= 65 && c <= 70) || (c >= 97 && c <= 102);
  }

  // The index after the string that starts at `start`, or -1.
  function stringEnd(start) {
    var p = start + 1;
    for (;;) {
      if (p >= length) return -1;
      var c = text.charCodeAt(p);
      if (c === 34) return p + 1;
      if (c === 92) {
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
      } else if (c < 32) {
        return -1;
      } else {
        p++;
      }
    }
  }

  function digitsEnd(p) {
    while (p < length) {
      var c = text.charCodeAt(p);
      if (c < 48 || c > 57) break;
      p++;
    }
    return p;
  }

  // The index after the number that starts at `start`, or -1.
  function numberEnd(start) {
    var p = start;
    if (text.charCodeAt(p) === 45) p++;
    var c = text.charCodeAt(p);
    if (c === 48) p++;
    else if (c >= 49 && c <= 57) p = digitsEnd(p + 1);
    else return -1;
    if (text.charCodeAt(p) === 46) {
      var fraction = digitsEnd(p + 1);
      if (fraction === p + 1) return -1;
      p = fraction;
    }
    c = text.charCodeAt(p);
    if (c === 101 || c === 69) {
      p++;
      c = text.charCodeAt(p);
      if (c === 43 || c === 45) p++;
      var exponent = digitsEnd(p);
      if (exponent === p) return -1;
      p = exponent;
    }
    return p;
  }

  // Copies one member name and its colon; false when they are not there.
  function memberName() {
    skipSpace();
    if (text.charCodeAt(pos) !== 34) return false;
    var end = stringEnd(pos);
    if (end < 0) return false;
    out += text.slice(pos, end) + ": ";
    pos = end;
    skipSpace();
    if (text.charCodeAt(pos) !== 58) return false;
    pos++;
    return true;
  }

  var wantValue = true;
  for (;;) {
    skipSpace();
    var c = text.charCodeAt(pos);
    if (wantValue) {
      if (c === 123 || c === 91) {
        var isObject = c === 123;
        pos++;
        skipSpace();
        if (text.charCodeAt(pos) === (isObject ? 125 : 93)) {
          pos++;
          out += isObject ? "{}" : "[]";
          wantValue = false;
          continue;
        }
        containers.push(isObject);
        depth++;
        out += (isObject ? "{" : "[") + lineBreak(depth);
        if (isObject && !memberName()) return text;
        continue;
      }
      var end;
      if (c === 34) end = stringEnd(pos);
      else if (c === 45 || (c >= 48 && c <= 57)) end = numberEnd(pos);
      else if (c === 116) end = text.startsWith("true", pos) ? pos + 4 : -1;
      else if (c === 102) end = text.startsWith("false", pos) ? pos + 5 : -1;
      else if (c === 110) end = text.startsWith("null", pos) ? pos + 4 : -1;
      else end = -1;
      if (end < 0) return text;
      out += text.slice(pos, end);
      pos = end;
      wantValue = false;
      continue;
    }
    if (depth === 0) return pos === length ? out : text;
    var inObject = containers[depth - 1];
    if (c === 44) {
      pos++;
      out += "," + lineBreak(depth);
      if (inObject && !memberName()) return text;
      wantValue = true;
    } else if (c === (inObject ? 125 : 93)) {
      pos++;
      containers.pop();
      depth--;
      out += lineBreak(depth) + (inObject ? "}" : "]");
    } else {
      return text;
    }
  }
}
