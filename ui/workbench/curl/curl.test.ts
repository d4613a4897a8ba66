import type { PromptDialogState } from "../../shell/PromptDialog";
import type { Request } from "../../store/records";
import { makeRequest, row } from "../send/testing/builders";
import { copyAsCurl, COPIED_ALERT, mergeCurlImport, NO_CURL_NOTICE, onImportCurl } from "./curlActions";
import { parseCurl, readCurl, type CurlImport } from "./parseCurl";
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
  const get = (url: string, fields: Partial<CurlImport> = {}): CurlImport => ({
    method: "GET",
    headers: [],
    params: [],
    body: "",
    url,
    ...fields,
  });
  const FORM = row("Content-Type", "application/x-www-form-urlencoded");

  it.each<[string, string, CurlImport]>([
    [
      "-X with a lower-case word after the URL",
      "curl https://api.test/items -X put",
      get("https://api.test/items", { method: "PUT" }),
    ],
    [
      "--data without a method becomes a POST",
      `curl --location "http://h/" --data '{"a":1}'`,
      get("http://h/", { method: "POST", headers: [FORM], body: '{"a":1}' }),
    ],
    [
      "--request GET with --data becomes a POST, as no body goes with a GET",
      "curl 'http://h/' --request GET --data 'x'",
      get("http://h/", { method: "POST", headers: [FORM], body: "x" }),
    ],
    [
      "--request PATCH with --data stays PATCH",
      "curl 'http://h/' --REQUEST patch -d 'x'",
      get("http://h/", { method: "PATCH", headers: [FORM], body: "x" }),
    ],
    [
      "headers keep later colons and quotes of the other kind",
      `curl u --header 'Time: 12:30:00' --header "X-A: it's" --header 'NoColon ' -H 'Empty;' --header ''`,
      get("u", {
        headers: [row("Time", "12:30:00"), row("X-A", "it's"), row("NoColon", ""), row("Empty", ""), row("", "")],
      }),
    ],
    [
      "a body ends at its own quote, and options after it are read",
      `curl u --data 'a' -H 'H: 1' -X PUT`,
      get("u", { method: "PUT", headers: [row("H", "1"), FORM], body: "a" }),
    ],
    ["the prompt's own placeholder: -X and its word are skipped", "curl -X GET ...", get("...")],
    ["the last method given wins, as in curl", "curl u -X PUT --request 'DELETE'", get("u", { method: "DELETE" })],
    ["-x is a proxy, not the method", "curl -x http://proxy:3128 http://h/", get("http://h/")],
    ["options joined by = are not curl's", "curl u --request=PUT --header='A: 1'", get("u")],
    ["an option without its value at the end", "curl u -H", get("u")],
    ["after -- every word is a URL", "curl -- -x", get("-x")],
    [
      "--next starts a second request",
      "curl a -H 'A: 1' --next b -X PUT -H 'B: 2'",
      get("a", { headers: [row("A", "1")] }),
    ],
    ["a later URL is not the request's", "curl a b --url c", get("a")],
    ["a path ending in curl counts as curl", "/usr/bin/curl -sS https://h/", get("https://h/")],
    [
      "--data-urlencode encodes as curl does, blanks as +",
      `curl u --data-urlencode 'q=a b&c/é' --data-urlencode '=x=y' --data-urlencode 'é ~'`,
      get("u", { method: "POST", headers: [FORM], body: "q=a+b%26c%2F%C3%A9&x%3Dy&%C3%A9+~" }),
    ],
    [
      "--json pieces join without & and name their types",
      `curl u -d a=1 --json '{"b":2}' -d c=3`,
      get("u", {
        method: "POST",
        headers: [row("Content-Type", "application/json"), row("Accept", "application/json")],
        body: 'a=1{"b":2}&c=3',
      }),
    ],
    [
      "-G and --url-query put the data in the query, before a fragment",
      "curl 'http://h/p?x=1#top' -G -d a=1 --url-query 'b=c d' --url-query '+e=%20'",
      get("http://h/p?x=1&b=c+d&e=%20&a=1#top"),
    ],
    [
      "-u, -A, -e, -b as headers, the bearer token before the login",
      "curl u -u 'ana:p ss' -A 'Bot/1' -e 'http://r/;auto' -b a=1 -b b=2 --oauth2-bearer T",
      get("u", {
        headers: [
          row("Authorization", "Bearer T"),
          row("User-Agent", "Bot/1"),
          row("Referer", "http://r/"),
          row("Cookie", "a=1;b=2"),
        ],
      }),
    ],
    [
      "headers given with -H win over -u, -A and -b",
      "curl u -u a:b -A x -b c=d -H 'authorization: Token 1' -H 'USER-AGENT: y' -H 'Cookie: e=f'",
      get("u", { headers: [row("authorization", "Token 1"), row("USER-AGENT", "y"), row("Cookie", "e=f")] }),
    ],
    [
      "-u without a password, as curl sends it",
      "curl u -u ana",
      get("u", { headers: [row("Authorization", "Basic YW5hOg==")] }),
    ],
    ["-I is HEAD", "curl u -I", get("u", { method: "HEAD" })],
    [
      "a command pasted with Windows line ends",
      "curl 'http://h/' \\\r\n  -H 'A: 1' \\\r\n  -d x",
      get("http://h/", { method: "POST", headers: [row("A", "1"), FORM], body: "x" }),
    ],
    [
      "a multi-line command whose line breaks a one-line field turned into blanks",
      "curl 'https://h/x' \\   -H 'accept: */*' \\   --data-raw '{\"a\":1}' \\ --compressed",
      get("https://h/x", { method: "POST", headers: [row("accept", "*/*"), FORM], body: '{"a":1}' }),
    ],
  ])("%s", (_name, text, expected) => {
    expect(parseCurl(text)).toEqual(expected);
  });

  it.each<[string, string, Partial<CurlImport>, string[]]>([
    [
      "data read from files",
      "curl u -d @body.json --data-binary @raw.bin --json @x.json --data-urlencode 'n@note.txt' -d keep=1",
      {
        method: "POST",
        body: "keep=1",
        headers: [row("Content-Type", "application/json"), row("Accept", "application/json")],
      },
      [
        'the data file "body.json" of --data',
        'the data file "raw.bin" of --data-binary',
        'the data file "x.json" of --json',
        'the data file "note.txt" of --data-urlencode',
      ],
    ],
    [
      "a multipart form and an upload",
      "curl u -F 'a=1' --form-string 'b=2' -F 'c=@pic.png'",
      { method: "POST" },
      ["the multipart form of --form", "the multipart form of --form-string"],
    ],
    [
      "an uploaded file",
      "curl u -T report.csv",
      { method: "PUT" },
      ['the uploaded file "report.csv" of --upload-file'],
    ],
    [
      "cookie and header files",
      "curl u -b cookies.txt -H @headers.txt -H 'A: 1'",
      { headers: [row("A", "1")] },
      ['the cookie file "cookies.txt" of --cookie', 'the header file "headers.txt" of --header'],
    ],
    [
      "a login curl sends only when challenged",
      "curl u --digest -u a:b",
      {},
      ["the login of --user, which curl sends only when challenged"],
    ],
  ])("leaves out and names %s", (_name, text, fields, leftOut) => {
    expect(readCurl(text)).toEqual({ imported: get("u", fields), leftOut });
  });

  it.each<[string, string]>([
    ["nothing but text", "GET /users HTTP/1.1"],
    ["curl only inside another word or in capitals", "mycurl http://h/ ; CURL http://h/ --header 'A: 1'"],
    ["curl inside quotes", "echo 'curl http://h/'"],
  ])("gives the defaults and no URL for %s", (_name, text) => {
    expect(readCurl(text)).toEqual({ imported: { method: "GET", headers: [], params: [], body: "" }, leftOut: [] });
  });

  it("gives back URL, method, headers and body of an exported POST exactly, and no parameters", () => {
    const request = makeRequest({
      method: "POST",
      url: "https://{{host}}/users?x=1",
      headers: [...defaultHeaders, row("X-Q", `a "quoted" 'value'`)],
      params: [row("p", "1")],
      body: `{\n  "name": "O'Brien",\n  "path": "C:\\\\temp $HOME \`x\`"\n}`,
    });
    expect(readCurl(toCurl(request))).toEqual({
      imported: { method: "POST", url: request.url, headers: request.headers, params: [], body: request.body },
      leftOut: [],
    });
  });

  it("gives back URL, method and headers of an exported url-encoded request, with the body curl sends", () => {
    const request = makeRequest({
      method: "PUT",
      url: "http://h/",
      bodyType: "url-encoded",
      headers: [row("A", "1")],
      urlEncoded: [row("k", "v w"), row("n", "1")],
    });
    expect(readCurl(toCurl(request))).toEqual({
      imported: get("http://h/", { method: "PUT", headers: [row("A", "1"), FORM], body: "k=v+w&n=1" }),
      leftOut: [],
    });
  });

  it("gives back URL, method and headers of an exported form-data request, and names the form", () => {
    const request = makeRequest({
      method: "POST",
      url: "http://h/",
      bodyType: "form-data",
      headers: [row("A", "1")],
      formData: [row("k", "v")],
    });
    expect(readCurl(toCurl(request))).toEqual({
      imported: get("http://h/", { method: "POST", headers: [row("A", "1")] }),
      leftOut: ["the multipart form of --form"],
    });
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
    const { deps, opened, closed } = importWith("curl -X post -H 'A: 1' http://new/ --data 'b'", saved);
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
      headers: [row("A", "1"), row("Content-Type", "application/x-www-form-urlencoded")],
      params: [],
      body: "b",
    });
    expect(deps.notify).not.toHaveBeenCalled();
  });

  it("imports what it can and names what it left out", () => {
    const { deps } = importWith("curl http://new/ -H 'A: 1' -F 'f=@a.png' --data-binary @b.bin", saved);
    expect(deps.setRequest).toHaveBeenCalledWith(
      expect.objectContaining({ method: "POST", url: "http://new/", body: "", urlEncoded: [row("k", "v")] }),
    );
    expect(deps.notify).toHaveBeenCalledExactlyOnceWith({
      type: "info",
      title: "Part of the cURL command was not imported",
      description: 'Not imported: the multipart form of --form; the data file "b.bin" of --data-binary.',
    });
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

  it.each(["GET /users HTTP/1.1", "wget http://h/", "curl", "curl -X POST -H 'A: 1'"])(
    "changes nothing and says so for %j",
    (text) => {
      const { deps, closed } = importWith(text, saved);
      expect(deps.setRequest).not.toHaveBeenCalled();
      expect(deps.notify).toHaveBeenCalledWith(NO_CURL_NOTICE);
      expect(closed.isOpen).toBe(false);
    },
  );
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
