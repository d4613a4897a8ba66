// Splits pasted shell text into words the way a POSIX shell (with bash's
// $'...' quoting) reads them, without expanding anything: variables, command
// substitutions and globs stay as written. Line breaks read as blanks, so a
// command split over lines without a trailing backslash still reads as one,
// and so does one whose line breaks a one-line field turned into blanks.
// One pass over the text, character by character: nothing backtracks.

export type ShellTokenKind = "word" | "end" | "redirect";

export interface ShellToken {
  kind: ShellTokenKind;
  text: string;
}

const TAB = 0x09;
const LF = 0x0a;
const CR = 0x0d;
const SPACE = 0x20;
const QUOTE = 0x22;
const HASH = 0x23;
const DOLLAR = 0x24;
const AMPERSAND = 0x26;
const APOSTROPHE = 0x27;
const SEMICOLON = 0x3b;
const LESS = 0x3c;
const GREATER = 0x3e;
const BACKSLASH = 0x5c;
const BACKTICK = 0x60;
const BAR = 0x7c;
// The characters that end a run of ordinary ones: blanks, line breaks, quotes, escapes, operators.
const SPECIAL = new Uint8Array(128);
for (const c of " \t\r\n\\'\"$`;&|<>") SPECIAL[c.charCodeAt(0)] = 1;
const FD_NUMBER = /^\d+$/;
const OCTAL_DIGIT = /[0-7]/;
const HEX_DIGIT = /[0-9a-fA-F]/;
const SIMPLE_ANSI_C: Record<string, string> = {
  a: "\x07",
  b: "\b",
  e: "\x1b",
  E: "\x1b",
  f: "\f",
  n: "\n",
  r: "\r",
  t: "\t",
  v: "\v",
  "\\": "\\",
  "'": "'",
  '"': '"',
  "?": "?",
};
const utf8 = new TextDecoder();
const utf16 = new TextDecoder("utf-16le");

const isBlank = (c: string | undefined) => c === " " || c === "\t";
const isSpaceOrEnd = (c: string | undefined) => c === undefined || c === " " || c === "\t" || c === "\n" || c === "\r";

/** A run of digits of one base starting at `from`, at most `max` long. */
function digitsAt(text: string, from: number, base: 8 | 16, max: number): string {
  let end = from;
  const pattern = base === 8 ? OCTAL_DIGIT : HEX_DIGIT;
  while (end < text.length && end - from < max && pattern.test(text[end])) end++;
  return text.slice(from, end);
}

/**
 * Text built one UTF-16 unit at a time: an escaped text of a megabyte holds
 * hundreds of thousands of escapes, far cheaper to copy unit by unit than to
 * cut into slices and join.
 */
class Units {
  private buffer = new Uint16Array(256);
  length = 0;

  /** The buffer, with room for `count` more units from `length` on. */
  room(count: number): Uint16Array {
    const needed = this.length + count;
    if (needed > this.buffer.length) {
      const grown = new Uint16Array(Math.max(needed, this.buffer.length * 2));
      grown.set(this.buffer.subarray(0, this.length));
      this.buffer = grown;
    }
    return this.buffer;
  }

  pushText(text: string) {
    const out = this.room(text.length);
    for (let i = 0; i < text.length; i++) out[this.length++] = text.charCodeAt(i);
  }

  take(): string {
    const units = this.buffer.subarray(0, this.length);
    this.length = 0;
    // The decoder is the fast way but mends a lone surrogate; a text that
    // holds any surrogate is copied unit by unit instead.
    let surrogates = false;
    for (let i = 0; i < units.length && !surrogates; i++) surrogates = units[i] >= 0xd800 && units[i] <= 0xdfff;
    if (!surrogates) return utf16.decode(units);
    const chunks: string[] = [];
    for (let i = 0; i < units.length; i += 8192) {
      chunks.push(String.fromCharCode.apply(null, units.subarray(i, i + 8192) as unknown as number[]));
    }
    return chunks.join("");
  }
}

class Tokenizer {
  private readonly tokens: ShellToken[] = [];
  private readonly units = new Units();
  // The word being read; the engine joins the pieces without copying them.
  private word = "";
  private inWord = false;
  private quoted = false;
  private pos = 0;

  constructor(private readonly text: string) {}

  run(): ShellToken[] {
    const { text } = this;
    while (this.pos < text.length) {
      const c = text.charCodeAt(this.pos);
      if (c === SPACE || c === TAB || c === LF || c === CR) {
        this.finish();
        this.pos++;
      } else if (c === BACKSLASH) this.backslash();
      else if (c === APOSTROPHE) this.singleQuoted();
      else if (c === QUOTE) this.doubleQuoted(this.pos + 1);
      else if (c === DOLLAR) this.dollar();
      else if (c === BACKTICK) this.backticks();
      else if (c === HASH && !this.inWord) this.comment();
      else if (c === SEMICOLON || c === AMPERSAND || c === BAR || c === LESS || c === GREATER) this.operator();
      else this.ordinary();
    }
    this.finish();
    return this.tokens;
  }

  private push(part: string, quoted: boolean) {
    this.word += part;
    this.inWord = true;
    if (quoted) this.quoted = true;
  }

  private finish() {
    if (this.inWord) this.tokens.push({ kind: "word", text: this.word });
    this.word = "";
    this.inWord = false;
    this.quoted = false;
  }

  private ordinary() {
    const { text } = this;
    let end = this.pos + 1;
    while (end < text.length) {
      const c = text.charCodeAt(end);
      if (c < 128 && SPECIAL[c] === 1) break;
      end++;
    }
    this.push(text.slice(this.pos, end), false);
    this.pos = end;
  }

  private backslash() {
    const { text } = this;
    const next = text[this.pos + 1];
    if (next === undefined) {
      this.pos++;
    } else if (next === "\n") {
      this.pos += 2;
    } else if (next === "\r") {
      this.pos += text[this.pos + 2] === "\n" ? 3 : 2;
    } else if (isBlank(next) && (!this.inWord || isSpaceOrEnd(text[this.pos + 2]))) {
      // A continuation whose line break became a blank: "\" then blanks.
      this.pos += 2;
    } else {
      this.push(next, true);
      this.pos += 2;
    }
  }

  private singleQuoted() {
    const close = this.text.indexOf("'", this.pos + 1);
    const end = close < 0 ? this.text.length : close;
    this.push(this.text.slice(this.pos + 1, end), true);
    this.pos = end + 1;
  }

  private doubleQuoted(from: number) {
    const { text, units } = this;
    // What is written never outgrows what is read.
    const out = units.room(text.length - from);
    let at = from;
    for (; at < text.length; at++) {
      let c = text.charCodeAt(at);
      if (c === QUOTE) break;
      if (c === BACKSLASH) {
        // Only these escapes are undone; any other backslash stays.
        const next = text.charCodeAt(at + 1);
        if (next === DOLLAR || next === BACKTICK || next === QUOTE || next === BACKSLASH) {
          c = next;
          at++;
        } else if (next === LF || next === CR) {
          at += next === CR && text.charCodeAt(at + 2) === LF ? 2 : 1;
          continue;
        }
      }
      out[units.length++] = c;
    }
    this.push(units.take(), true);
    this.pos = Math.min(at + 1, text.length);
  }

  private dollar() {
    const next = this.text[this.pos + 1];
    if (next === "'") this.ansiC(this.pos + 2);
    else if (next === '"') this.doubleQuoted(this.pos + 2);
    else if (next === "(") this.substitution();
    else {
      this.push("$", false);
      this.pos++;
    }
  }

  /** $(...) kept as written, nested parentheses included. */
  private substitution() {
    const { text } = this;
    let depth = 0;
    let at = this.pos + 1;
    for (; at < text.length; at++) {
      if (text[at] === "(") depth++;
      else if (text[at] === ")" && --depth === 0) break;
    }
    const end = Math.min(at + 1, text.length);
    this.push(text.slice(this.pos, end), true);
    this.pos = end;
  }

  /** `...` kept as written. */
  private backticks() {
    const at = this.text.indexOf("`", this.pos + 1);
    const end = at < 0 ? this.text.length : at + 1;
    this.push(this.text.slice(this.pos, end), true);
    this.pos = end;
  }

  private comment() {
    const end = this.text.indexOf("\n", this.pos);
    this.pos = end < 0 ? this.text.length : end;
  }

  /** $'...': the C escapes, with \x and octal bytes read as UTF-8. */
  private ansiC(from: number) {
    const { text, units } = this;
    let bytes: number[] = [];
    const flush = () => {
      if (bytes.length === 0) return;
      units.pushText(utf8.decode(new Uint8Array(bytes)));
      bytes = [];
      out = units.room(0);
    };
    // No escape stands for more units than it is written with.
    let out = units.room(text.length - from);
    let at = from;
    for (; at < text.length; at++) {
      const c = text.charCodeAt(at);
      if (c !== BACKSLASH) {
        if (bytes.length > 0) flush();
        if (c === APOSTROPHE) break;
        out[units.length++] = c;
        continue;
      }
      const [part, byte, length] = this.ansiEscape(at + 1);
      if (byte !== undefined) {
        bytes.push(byte);
      } else {
        flush();
        units.pushText(part);
        out = units.room(0);
      }
      at += length;
    }
    flush();
    this.push(units.take(), true);
    this.pos = Math.min(at + 1, text.length);
  }

  /** One escape after its backslash: the text or byte it stands for, and its length. */
  private ansiEscape(at: number): [string, number | undefined, number] {
    const { text } = this;
    const c = text[at];
    if (c === undefined) return ["\\", undefined, 0];
    if (Object.hasOwn(SIMPLE_ANSI_C, c)) return [SIMPLE_ANSI_C[c], undefined, 1];
    if (c >= "0" && c <= "7") {
      const digits = digitsAt(text, at, 8, 3);
      return ["", parseInt(digits, 8) & 0xff, digits.length];
    }
    if (c === "x") {
      const digits = digitsAt(text, at + 1, 16, 2);
      if (digits === "") return ["\\x", undefined, 1];
      return ["", parseInt(digits, 16), 1 + digits.length];
    }
    if (c === "u" || c === "U") {
      const digits = digitsAt(text, at + 1, 16, c === "u" ? 4 : 8);
      const code = parseInt(digits, 16);
      if (digits === "" || code > 0x10ffff) return ["\\" + c, undefined, 1];
      return [String.fromCodePoint(code), undefined, 1 + digits.length];
    }
    if (c === "c" && at + 1 < text.length) {
      return [String.fromCharCode(text.charCodeAt(at + 1) & 0x1f), undefined, 2];
    }
    return ["\\" + c, undefined, 1];
  }

  private operator() {
    const { text } = this;
    const c = text[this.pos];
    const next = text[this.pos + 1];
    let op = c;
    let kind: ShellTokenKind = "end";
    if (c === ">" || c === "<") {
      kind = "redirect";
      if (next === ">" || next === "&" || next === "|" || (c === "<" && (next === "<" || next === ">"))) op += next;
    } else if (c === "&" && next === ">") {
      kind = "redirect";
      op = text[this.pos + 2] === ">" ? "&>>" : "&>";
    } else if (
      (c === "&" && next === "&") ||
      (c === "|" && (next === "|" || next === "&")) ||
      (c === ";" && next === ";")
    ) {
      op += next;
    }
    // "2>" names the stream it redirects: the digits are not a word of their own.
    if (kind === "redirect" && this.inWord && !this.quoted && FD_NUMBER.test(this.word)) {
      this.word = "";
      this.inWord = false;
    }
    this.finish();
    this.tokens.push({ kind, text: op });
    this.pos += op.length;
  }
}

/** The words and operators of a shell text. */
export function shellWords(text: string): ShellToken[] {
  return new Tokenizer(text).run();
}
