// Helpers that write C++ text.
import fs from "node:fs";

// A C++ narrow string literal holding the UTF-8 bytes of `text`.
export function cppString(text) {
  let out = '"';
  for (const b of Buffer.from(String(text), "utf8")) {
    if (b === 0x22) out += '\\"';
    else if (b === 0x5c) out += "\\\\";
    else if (b >= 0x20 && b < 0x7f && b !== 0x3f) out += String.fromCharCode(b);
    else out += "\\" + b.toString(8).padStart(3, "0"); // "?" too: no trigraphs
  }
  return out + '"';
}

// A std::string_view of the UTF-8 bytes of `text`, with its length given, so
// that a NUL byte inside the text is kept.
export function cppView(text) {
  return `std::string_view{${cppString(text)}, ${Buffer.byteLength(String(text), "utf8")}}`;
}

// A raw string literal holding the JSON text of a value.
export function rawJson(value) {
  const text = JSON.stringify(value);
  if (text.includes(')qvjson"')) throw new Error("JSON text collides with the raw-string delimiter");
  return `R"qvjson(${text})qvjson"`;
}

// Leaves an unchanged file alone so the build does not recompile it.
export function writeIfChanged(file, content) {
  const data = Buffer.isBuffer(content) ? content : Buffer.from(content);
  if (fs.existsSync(file) && fs.readFileSync(file).equals(data)) return;
  fs.writeFileSync(file, data);
}
