import type { Request } from "../../store/records";
import { assembleRequest, serializeFormPairs } from "./assemble";
import { makeRequest, row } from "./testing/builders";

const vars = new Map<string, unknown>([
  ["host", "api.test"],
  ["token", "abc"],
  ["spaced", "a b&c"],
  ["base", "http://api.test/list?page=1"],
  ["anchored", "http://api.test/doc#part"],
  ["__proto__", "p"],
]);

const assemble = (fields: Partial<Request>) => assembleRequest(makeRequest(fields), vars);

describe("assembleRequest: body", () => {
  it.each<[string, Partial<Request>, string | null]>([
    ["GET sends no body whatever its type", { method: "GET", bodyType: "json", body: '{"a":1}' }, null],
    ["POST with type none sends no body", { method: "POST", bodyType: "none", body: "x" }, null],
    ["an unknown body type sends no body", { method: "POST", bodyType: "xml" as Request["bodyType"], body: "x" }, null],
    ["POST json with an empty body sends the empty text", { method: "POST", bodyType: "json", body: "" }, ""],
    [
      "json is substituted and not escaped",
      { method: "PUT", bodyType: "json", body: '{"t":"{{token}}","s":"{{spaced}}"}' },
      '{"t":"abc","s":"a b&c"}',
    ],
    [
      "a method is compared exactly: get in small letters has a body",
      { method: "get", bodyType: "json", body: "b" },
      "b",
    ],
    [
      "url-encoded keeps enabled rows with a key, in order",
      {
        method: "POST",
        bodyType: "url-encoded",
        urlEncoded: [row("b", "2"), row("", "x"), row("off", "1", false), row("a", "{{spaced}}")],
      },
      "b=2&a=a+b%26c",
    ],
    [
      "form-data is serialised the same way",
      { method: "POST", bodyType: "form-data", formData: [row("name", "Ann Lee"), row("k", "*-._~!")] },
      "name=Ann+Lee&k=*-._%7E%21",
    ],
  ])("%s", (_name, fields, body) => {
    expect(assemble(fields).body).toBe(body);
  });

  it("writes UTF-8 and upper-case hex digits", () => {
    expect(serializeFormPairs([["é", "😀/?"]])).toBe("%C3%A9=%F0%9F%98%80%2F%3F");
  });
});

describe("assembleRequest: headers and the form content type", () => {
  it.each<[string, Partial<Request>, Record<string, string>]>([
    [
      "enabled rows with a key, substituted; a later equal name wins; case variants stay apart",
      {
        headers: [row("X-A", "1"), row("X-A", "{{token}}"), row("x-a", "low"), row("", "v"), row("Off", "1", false)],
      },
      { "X-A": "abc", "x-a": "low" },
    ],
    [
      "a missing or empty variable reaches the server as typed",
      { headers: [row("Authorization", "Bearer {{nope}}"), row("E", "{{ empty }}")] },
      { Authorization: "Bearer {{nope}}", E: "{{ empty }}" },
    ],
    [
      "a header named like an object member is a header",
      { headers: [row("__proto__", "{{__proto__}}")] },
      JSON.parse('{"__proto__":"p"}'),
    ],
    [
      "url-encoded keeps the default JSON content type",
      { method: "POST", bodyType: "url-encoded", headers: [row("Content-Type", "application/json")] },
      { "Content-Type": "application/json" },
    ],
    [
      "url-encoded without a content type gets the form type",
      { method: "POST", bodyType: "url-encoded", headers: [row("Accept", "*/*")] },
      { Accept: "*/*", "Content-Type": "application/x-www-form-urlencoded" },
    ],
    [
      "a lower-case content type counts",
      { method: "POST", bodyType: "url-encoded", headers: [row("content-type", "text/plain")] },
      { "content-type": "text/plain" },
    ],
    [
      "an empty content type gives way to the form type",
      { method: "POST", bodyType: "url-encoded", headers: [row("content-type", "")] },
      { "Content-Type": "application/x-www-form-urlencoded" },
    ],
    [
      "a disabled content type row does not count",
      { method: "POST", bodyType: "url-encoded", headers: [row("Content-Type", "application/json", false)] },
      { "Content-Type": "application/x-www-form-urlencoded" },
    ],
    ["form-data adds no content type", { method: "POST", bodyType: "form-data", formData: [row("a", "1")] }, {}],
    ["GET with url-encoded adds no content type", { method: "GET", bodyType: "url-encoded" }, {}],
  ])("%s", (_name, fields, headers) => {
    const assembled = assemble(fields).headers;
    expect(assembled).toEqual(headers);
    expect(Object.keys(assembled)).toEqual(Object.keys(headers));
  });
});

describe("assembleRequest: query and final URL", () => {
  it.each<[string, string, Request["params"], string]>([
    [
      "no usable parameter leaves the URL as typed",
      "http://{{host}}/a",
      [row("", "x"), row("k", "v", false)],
      "http://api.test/a",
    ],
    ["parameters join with ?", "http://{{host}}/a", [row("a", "1"), row("b", "")], "http://api.test/a?a=1&b="],
    ["a URL with ? gets &", "http://h/a?x=1", [row("a", "1")], "http://h/a?x=1&a=1"],
    [
      "values are substituted, then encoded",
      "http://h/",
      [row("q", "{{spaced}}"), row("{{token}}", "é")],
      "http://h/?q=a%20b%26c&abc=%C3%A9",
    ],
    ["encodeURIComponent's set stays unencoded", "http://h/", [row("k", "-_.!~*'()")], "http://h/?k=-_.!~*'()"],
    ["inserted URL values are not encoded", "{{base}}&x={{spaced}}", [], "http://api.test/list?page=1&x=a b&c"],
    [
      "a placeholder URL whose value holds ? gets a second ?",
      "{{base}}",
      [row("a", "1")],
      "http://api.test/list?page=1?a=1",
    ],
    ["the query goes before a typed fragment", "http://h/doc#top", [row("a", "1")], "http://h/doc?a=1#top"],
    [
      "and before a fragment that came from a variable",
      "{{anchored}}",
      [row("a", "1")],
      "http://api.test/doc?a=1#part",
    ],
    ["a ? inside the fragment does not count", "http://h/doc#a?b", [row("a", "1")], "http://h/doc?a=1#a?b"],
    ["an existing query and a fragment", "http://h/doc?x=1#f", [row("a", "1")], "http://h/doc?x=1&a=1#f"],
  ])("%s", (_name, url, params, expected) => {
    expect(assemble({ url, params }).url).toBe(expected);
  });

  it("reads a record stored without headers, parameters or body as having none", () => {
    const { headers, params, body, ...rest } = makeRequest({ method: "POST", url: "http://h/" });
    expect([headers, params, body]).toEqual([[], [], ""]);
    expect(assembleRequest(rest as Request, vars)).toEqual({ method: "POST", url: "http://h/", headers: {}, body: "" });
  });

  it("keeps the method in its own letter case and the field order", () => {
    const assembled = assemble({ method: "Patch", url: "h" });
    expect(Object.keys(assembled)).toEqual(["method", "url", "headers", "body"]);
    expect(assembled.method).toBe("Patch");
  });
});

describe("assembleRequest: which rows are on", () => {
  // Rows as a stored or imported file may hold them: only "enabled": true is on.
  const rows = [
    { key: "On", value: "1", enabled: true },
    { key: "Bare", value: "2" },
    { key: "Text", value: "3", enabled: "true" },
    { key: "One", value: "4", enabled: 1 },
  ];

  it.each(["url-encoded", "form-data"])(
    "sends only rows whose enabled is true, in headers, query and a %s body",
    (bodyType) => {
      const assembled = assemble({
        method: "POST",
        url: "http://h/x",
        bodyType,
        headers: rows,
        params: rows,
        urlEncoded: rows,
        formData: rows,
      });
      expect(Object.keys(assembled.headers).filter((name) => name !== "Content-Type")).toEqual(["On"]);
      expect(assembled.url).toBe("http://h/x?On=1");
      expect(assembled.body).toBe("On=1");
    },
  );
});
