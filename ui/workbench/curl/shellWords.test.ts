import { shellWords } from "./shellWords";

// Words as their text, operators in brackets with their kind.
const read = (text: string) =>
  shellWords(text).map((token) => (token.kind === "word" ? token.text : `[${token.kind} ${token.text}]`));

describe("shellWords", () => {
  it.each<[string, string, string[]]>([
    ["single quotes keep everything", `'a\\b $x "y"'`, [`a\\b $x "y"`]],
    ['double quotes undo \\" \\\\ \\$ \\` only', '"a\\"b\\\\c\\$d\\`e\\nf"', ['a"b\\c$d`e\\nf']],
    ["a backslash and line break inside double quotes vanish", '"a\\\nb"', ["ab"]],
    ["quoted and bare parts join into one word", `a'b'"c"$'d'e`, ["abcde"]],
    ["the '\\'' form", `'it'\\''s'`, ["it's"]],
    ["a backslash outside quotes keeps the next character", `\\"x\\" a\\'b`, [`"x"`, "a'b"]],
    ["$'...' escapes", "$'\\x41\\101\\u00e9\\U0001F600\\t\\c[\\'\\\\\\q\\x'", ["AAé\u{1F600}\t\x1b'\\\\q\\x"]],
    ["$'...' bytes read as UTF-8", "$'\\xc3\\xa9\\303\\251'", ["éé"]],
    ['$"..." reads like "..."', '$"a b"', ["a b"]],
    ["surrogates stay as they are, paired or not", "\"\u{1F600}\ud800\" $'\udc00\\n'", ["\u{1F600}\ud800", "\udc00\n"]],
    [
      "variables and substitutions stay as written",
      'x$HOME "${T}" $(cat a b) `date +%s`',
      ["x$HOME", "${T}", "$(cat a b)", "`date +%s`"],
    ],
    ["line breaks read as blanks", "a\nb\r\nc", ["a", "b", "c"]],
    ["a continuation", "a \\\n  b\\\nc \\\r\n d", ["a", "bc", "d"]],
    ["a continuation whose line break became a blank", "a \\  b \\ c\\  d \\", ["a", "b", "c", "d"]],
    ["an escaped blank inside a word", "my\\ file", ["my file"]],
    ["unclosed quotes run to the end", `a 'b c`, ["a", "b c"]],
    ["an unclosed double quote runs to the end", `a "b c`, ["a", "b c"]],
    ["an unclosed $'...' runs to the end", "a $'b\\n", ["a", "b\n"]],
    ["a comment runs to the line's end, only at a word's start", "a#b # c d\ne", ["a#b", "e"]],
    [
      "commands end at | ; && || &",
      "a|b;c && d || e & f",
      ["a", "[end |]", "b", "[end ;]", "c", "[end &&]", "d", "[end ||]", "e", "[end &]", "f"],
    ],
    [
      "redirections, with the stream's number",
      "a > f 2>&1 b &>/dev/null <in",
      ["a", "[redirect >]", "f", "[redirect >&]", "1", "b", "[redirect &>]", "/dev/null", "[redirect <]", "in"],
    ],
    ["a quoted number is a word before a redirection", `'2'>f`, ["2", "[redirect >]", "f"]],
    ["operators inside quotes are text", `'a|b' "c;d" e\\&f`, ["a|b", "c;d", "e&f"]],
  ])("%s", (_name, text, words) => {
    expect(read(text)).toEqual(words);
  });

  it("reads a huge text of openings that never close", () => {
    const text = "curl u " + "$( ` \" $' \\ ' # ".repeat(100_000);
    expect(read(text)[0]).toBe("curl");
  });
});
