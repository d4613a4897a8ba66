import type { PromptDialogState } from "../../shell/PromptDialog";
import type { Request } from "../../store/records";
import { makeRequest, row } from "../send/testing/builders";
import { copyAsCurl, COPIED_ALERT, mergeCurlImport, NO_CURL_NOTICE, onImportCurl } from "./curlActions";
import { parseCurl } from "./parseCurl";
import { toCurl } from "./toCurl";

const defaultHeaders = [
  row("Content-Type", "application/json"),
  row("User-Agent", "Quorvell/1.0"),
  row("Accept", "*/*"),
];
const lines = (...parts: string[]) => parts.join(" \\\n");

describe("toCurl", () => {
  it.each<[string, Partial<Request>, string]>([
    [
      "a GET with the default headers, and no body whatever its type",
      { url: "https://api.test/x", headers: defaultHeaders, body: '{"a":1}' },
      lines(
        "curl --location 'https://api.test/x'",
        "--request GET",
        "--header 'Content-Type: application/json'",
        "--header 'User-Agent: Quorvell/1.0'",
        "--header 'Accept: */*'",
      ),
    ],
    [
      "placeholders as typed, parameters and disabled rows left out",
      {
        url: "{{base}}/users",
        params: [row("page", "2")],
        headers: [row("X-Key", "{{key}}"), row("Off", "1", false), row("", "orphan")],
      },
      lines("curl --location '{{base}}/users'", "--request GET", "--header 'X-Key: {{key}}'"),
    ],
    [
      "rows without a true enabled left out, as a stored file may hold them",
      {
        method: "POST",
        url: "u",
        bodyType: "url-encoded",
        headers: [{ key: "Bare", value: "1" }, { key: "Text", value: "1", enabled: "true" }, row("On", "1")],
        urlEncoded: [{ key: "bare", value: "1" }, row("on", "1")],
      },
      lines("curl --location 'u'", "--request POST", "--header 'On: 1'", "--data-urlencode 'on=1'"),
    ],
    [
      "a POST with an empty JSON body has no data part",
      { method: "POST", url: "u", body: "" },
      lines("curl --location 'u'", "--request POST"),
    ],
    [
      "single quotes inside values",
      { method: "POST", url: "http://h/it's", body: `{"name":"O'Brien"}`, headers: [row("X-Q", "'")] },
      lines(
        "curl --location 'http://h/it'\\''s'",
        "--request POST",
        "--header 'X-Q: '\\'''",
        `--data '{"name":"O'\\''Brien"}'`,
      ),
    ],
    [
      "url-encoded rows as typed, not encoded",
      {
        method: "PUT",
        url: "u",
        bodyType: "url-encoded",
        urlEncoded: [row("a", "1 2"), row("off", "x", false), row("b&", "é")],
      },
      lines("curl --location 'u'", "--request PUT", "--data-urlencode 'a=1 2'", "--data-urlencode 'b&=é'"),
    ],
    [
      "form-data rows",
      { method: "POST", url: "u", bodyType: "form-data", formData: [row("file", "x"), row("", "y")] },
      lines("curl --location 'u'", "--request POST", "--form 'file=x'"),
    ],
    [
      "body type none",
      { method: "POST", url: "u", bodyType: "none", body: "x" },
      lines("curl --location 'u'", "--request POST"),
    ],
    [
      "a method that is not one word is quoted",
      { method: "GET; rm -rf ~", url: "u", body: "b" },
      lines("curl --location 'u'", "--request 'GET; rm -rf ~'", "--data 'b'"),
    ],
    [
      "an imported word method stays bare",
      { method: "OPTIONS_2", url: "u" },
      lines("curl --location 'u'", "--request OPTIONS_2"),
    ],
  ])("writes %s", (_name, fields, expected) => {
    expect(toCurl(makeRequest(fields))).toBe(expected);
  });
});

describe("parseCurl", () => {
  it.each<[string, string, ReturnType<typeof parseCurl>]>([
    [
      "-X with a lower-case word after the URL",
      "curl https://api.test/items -X put",
      { method: "PUT", headers: [], params: [], body: "", url: "https://api.test/items" },
    ],
    [
      "--data without a method becomes a POST",
      `curl --location "http://h/" --data '{"a":1}'`,
      { method: "POST", headers: [], params: [], body: '{"a":1}', url: "http://h/" },
    ],
    [
      "--request GET with --data becomes a POST",
      "curl 'http://h/' --request GET --data 'x'",
      { method: "POST", headers: [], params: [], body: "x", url: "http://h/" },
    ],
    [
      "--request PATCH with --data stays PATCH",
      "curl 'http://h/' --REQUEST patch -d 'x'",
      { method: "PATCH", headers: [], params: [], body: "x", url: "http://h/" },
    ],
    [
      "headers: later colons stay in the value, a single quote ends a double-quoted text",
      `curl u --header 'Time: 12:30:00' --header "X-A: it's" --header 'NoColon ' --header ''`,
      {
        method: "GET",
        headers: [row("Time", "12:30:00"), row("X-A", "it"), row("NoColon", "")],
        params: [],
        body: "",
        url: "u",
      },
    ],
    [
      "-H is read like --header",
      `curl http://h/ -H 'Accept: */*' -H "X-B:2"`,
      { method: "GET", headers: [row("Accept", "*/*"), row("X-B", "2")], params: [], body: "", url: "http://h/" },
    ],
    [
      "a body runs on past a single-dash option to a quote before --",
      `curl u --data 'a' -F 'b' --header 'H: 1'`,
      { method: "POST", headers: [row("H", "1")], params: [], body: "a' -F 'b", url: "u" },
    ],
    [
      "a body spans lines and keeps escaped quotes as written",
      "curl u \\\n  --data '{\n  \"n\": \"O'\\''B\"\n}'  \n",
      { method: "POST", headers: [], params: [], body: '{\n  "n": "O\'\\\'\'B"\n}', url: "u" },
    ],
    [
      "the prompt's own placeholder reads -X as the URL",
      "curl -X GET ...",
      { method: "GET", headers: [], params: [], body: "", url: "-X" },
    ],
    [
      "a quoted method word is not recognised",
      "curl u --request 'PUT'",
      { method: "GET", headers: [], params: [], body: "", url: "u" },
    ],
    [
      "options joined by = and --data-urlencode are not read",
      "curl u --request=PUT --data-urlencode 'a=1' --header='A: 1'",
      { method: "GET", headers: [], params: [], body: "", url: "u" },
    ],
    [
      "a --data with no closing quote gives no body",
      "curl u --data 'never closed",
      { method: "GET", headers: [], params: [], body: "", url: "u" },
    ],
    [
      "text without curl and white space",
      "CURL http://h/ --header 'A: 1'",
      { method: "GET", headers: [row("A", "1")], params: [], body: "", url: undefined },
    ],
  ])("%s", (_name, text, expected) => {
    const parsed = parseCurl(text);
    if (expected.url === undefined) {
      expect(parsed).not.toHaveProperty("url");
      delete expected.url;
    }
    expect(parsed).toEqual(expected);
  });

  it("gives back URL, method, headers and body of an exported POST, and no parameters", () => {
    const request = makeRequest({
      method: "POST",
      url: "https://{{host}}/users?x=1",
      headers: defaultHeaders,
      params: [row("p", "1")],
      body: `{\n  "name": "O'Brien"\n}`,
    });
    expect(parseCurl(toCurl(request))).toEqual({
      method: "POST",
      url: "https://{{host}}/users?x=1",
      headers: defaultHeaders,
      params: [],
      // The escaped quote is not undone.
      body: `{\n  "name": "O'\\''Brien"\n}`,
    });
  });

  it.each(["url-encoded", "form-data"] as const)(
    "gives back URL, method and headers of an exported %s request",
    (bodyType) => {
      const request = makeRequest({
        method: "PUT",
        url: "http://h/",
        bodyType,
        headers: [row("A", "1")],
        urlEncoded: [row("k", "v")],
        formData: [row("k", "v")],
      });
      expect(parseCurl(toCurl(request))).toEqual({
        method: "PUT",
        url: "http://h/",
        headers: [row("A", "1")],
        params: [],
        body: "",
      });
    },
  );

  it("finds the body as the backtracking rule does, on many generated texts", () => {
    const reference = (text: string) =>
      /--data\s+['"]([\s\S]+?)['"](?=\s+--|\s*$)/.exec(text)?.[1] ??
      /-d\s+['"]([\s\S]+?)['"](?=\s+--|\s*$)/.exec(text)?.[1];
    const pieces = ["--data", "-d", " ", "\n", "'", '"', "--", "-", "a", "x y"];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31);
    for (let n = 0; n < 5000; n++) {
      const text = Array.from({ length: 1 + (next() % 12) }, () => pieces[next() % pieces.length]).join("");
      expect(parseCurl("curl u " + text).body, text).toBe(reference("curl u " + text) ?? "");
    }
  });

  it("reads a huge text that never closes its body in one pass", () => {
    const text = "curl u " + "--data 'x' -y ".repeat(200_000);
    expect(parseCurl(text)).toMatchObject({ url: "u", body: "" });
  });
});

describe("onImportCurl", () => {
  function importWith(text: string, request: Request) {
    let dialog: PromptDialogState | undefined;
    const deps = {
      getRequest: () => request,
      setRequest: vi.fn(),
      setPromptDialog: vi.fn((d: PromptDialogState) => (dialog = d)),
      notify: vi.fn(),
    };
    onImportCurl(deps);
    const opened = dialog!;
    opened.onConfirm(text);
    return { deps, opened, closed: dialog! };
  }

  const saved = makeRequest({
    id: "r1",
    name: "Saved",
    method: "DELETE",
    url: "http://old/",
    headers: [row("Old", "1")],
    params: [row("p", "1")],
    body: "old",
    bodyType: "url-encoded",
    urlEncoded: [row("k", "v")],
    preRequestScript: "pre",
    postResponseScript: "post",
  });

  it("opens the prompt and lays the import over the request, keeping the other fields", () => {
    const { deps, opened, closed } = importWith("curl http://new/ -X post -H 'A: 1' --data 'b'", saved);
    expect(opened).toEqual({
      isOpen: true,
      title: "Import cURL",
      message: "Paste your cURL command:",
      placeholder: "curl -X GET ...",
      defaultValue: "",
      onConfirm: expect.any(Function),
    });
    expect(closed).toEqual({ ...opened, isOpen: false });
    expect(deps.setRequest).toHaveBeenCalledWith({
      ...saved,
      method: "POST",
      url: "http://new/",
      headers: [row("A", "1")],
      params: [],
      body: "b",
    });
    expect(deps.notify).not.toHaveBeenCalled();
  });

  it("resets method, headers, parameters and body when the command names none", () => {
    expect(mergeCurlImport(saved, parseCurl("curl http://new/"))).toEqual({
      ...saved,
      method: "GET",
      url: "http://new/",
      headers: [],
      params: [],
      body: "",
    });
  });

  it.each(["GET /users HTTP/1.1", "wget http://h/", "curl"])("changes nothing and says so for %j", (text) => {
    const { deps, closed } = importWith(text, saved);
    expect(deps.setRequest).not.toHaveBeenCalled();
    expect(deps.notify).toHaveBeenCalledWith(NO_CURL_NOTICE);
    expect(closed.isOpen).toBe(false);
  });
});

describe("copyAsCurl", () => {
  it.each([
    ["a write that succeeds", () => Promise.resolve()],
    ["a write that is refused", () => Promise.reject(new Error("denied"))],
    [
      "no clipboard",
      () => {
        throw new TypeError("no clipboard");
      },
    ],
  ])("copies the cURL text and then alerts, with %s", async (_name, write) => {
    const order: string[] = [];
    const writeText = vi.fn((text: string) => {
      order.push("write");
      expect(text).toBe(toCurl(saved()));
      return write();
    });
    copyAsCurl(saved(), writeText, (message) => order.push(message));
    expect(order).toEqual(["write", COPIED_ALERT]);
    await Promise.resolve();
  });

  function saved() {
    return makeRequest({ method: "POST", url: "http://h/", headers: defaultHeaders, body: "{}" });
  }
});
