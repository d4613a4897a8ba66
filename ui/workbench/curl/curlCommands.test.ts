// Each command of the fixture against the request that curl itself sent for
// it (tools/fixtures/curl_commands.mjs recorded them on loopback).
import fixture from "./fixtures/curl_commands.json";
import { parseCurl } from "./parseCurl";

type HeaderPair = [string, string];

// Headers curl adds by itself that the import rightly leaves to the program
// (which sends its own Host, Content-Length and Accept, and decodes no
// compressed answer): left out of the comparison when the import has no
// header of that name and curl's value is its own default.
const CURL_OWN: Record<string, (value: string) => boolean> = {
  host: () => true,
  "content-length": () => true,
  "user-agent": (value) => value.startsWith("curl/"),
  accept: (value) => value === "*/*",
  expect: (value) => value === "100-continue",
  // Only with --compressed, which is a transfer setting of curl's own.
  "accept-encoding": (value) => value === "deflate, gzip, br, zstd",
};

// Where the program cannot send what curl does, and what the import gives instead.
const DIFFERENCES: Record<string, { method: string }> = {
  // curl sends a GET with a body; the program sends no body with a GET.
  "a search engine's -XGET with a multi-line -d joined to its quote": { method: "POST" },
};

const byName = (pairs: HeaderPair[]) =>
  pairs
    .map((pair, order) => ({ pair, order }))
    .sort((a, b) => a.pair[0].toLowerCase().localeCompare(b.pair[0].toLowerCase()) || a.order - b.order)
    .map(({ pair }) => pair);

// The program puts "https://" before a URL without a scheme; curl "http://".
// Compared as curl sent it, the import keeping the text as written.
const comparable = (url: string) => {
  const parsed = new URL(/^[a-z][a-z0-9+.-]*:\/\//i.test(url) ? url : `http://${url}`);
  parsed.hash = "";
  return parsed.href;
};

describe("the import of real commands gives what curl sends", () => {
  it("holds enough commands", () => {
    expect(fixture.cases.length).toBeGreaterThanOrEqual(60);
  });

  it.each(fixture.cases.map((c) => [c.name, c] as const))("%s", (name, { command, sent }) => {
    const imported = parseCurl(command);
    const importedNames = new Set(imported.headers.map((row) => row.key.toLowerCase()));
    const expectedHeaders = (sent.headers as HeaderPair[]).filter(([name, value]) => {
      const own = CURL_OWN[name.toLowerCase()];
      return !(own?.(value) && !importedNames.has(name.toLowerCase()));
    });
    expect({
      method: imported.method,
      url: imported.url === undefined ? undefined : comparable(imported.url),
      headers: byName(imported.headers.map((row): HeaderPair => [row.key, row.value])),
      body: imported.body,
    }).toEqual({
      method: DIFFERENCES[name]?.method ?? sent.method,
      url: comparable(sent.url),
      headers: byName(expectedHeaders),
      body: sent.body,
    });
    expect(imported.headers.every((row) => row.enabled === true)).toBe(true);
    expect(imported.params).toEqual([]);
  });
});
