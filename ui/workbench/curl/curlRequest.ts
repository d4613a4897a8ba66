import type { KeyValue } from "../../store/records";
import type { CurlArgument } from "./curlOptions";

/** The request curl would send, as far as text alone can tell it. */
export interface CurlRequest {
  method: string;
  headers: KeyValue[];
  body: string;
  url?: string;
  // What curl would send that an import cannot carry (files, multipart
  // forms), one phrase each, for the notice.
  leftOut: string[];
}

const FORM_TYPE = "application/x-www-form-urlencoded";
const JSON_TYPE = "application/json";
// Authentication schemes that answer a challenge instead of sending the login at once.
const CHALLENGE_AUTH = new Set(["digest", "ntlm", "ntlm-wb", "negotiate", "anyauth"]);
// The headers that options add.
const ADDED_NAMES = ["authorization", "user-agent", "referer", "cookie", "content-type", "accept"];
const UNRESERVED = /[A-Za-z0-9\-._~]/;
const utf8 = new TextEncoder();

function headerRow(text: string): KeyValue {
  const colon = text.indexOf(":");
  // "Name;" is curl's way to send a header with an empty value.
  if (colon < 0 && text.endsWith(";")) return { key: text.slice(0, -1).trim(), value: "", enabled: true };
  return colon < 0
    ? { key: text.trim(), value: "", enabled: true }
    : { key: text.slice(0, colon).trim(), value: text.slice(colon + 1).trim(), enabled: true };
}

/** Form encoding as curl writes it: a blank as "+", all but letters, digits and "-._~" as %XX. */
function curlEscape(text: string): string {
  const out: string[] = [];
  let run = 0;
  for (let i = 0; i < text.length; i++) {
    if (UNRESERVED.test(text[i])) continue;
    out.push(text.slice(run, i));
    if (text[i] === " ") {
      out.push("+");
      run = i + 1;
      continue;
    }
    // A whole code point: a pair of surrogates is one character of UTF-8.
    const code = text.codePointAt(i)!;
    const char = String.fromCodePoint(code);
    for (const byte of utf8.encode(char)) out.push(`%${byte.toString(16).toUpperCase().padStart(2, "0")}`);
    i += char.length - 1;
    run = i + 1;
  }
  out.push(text.slice(run));
  return out.join("");
}

function base64(text: string): string {
  const bytes = utf8.encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000) as unknown as number[]);
  }
  return btoa(binary);
}

/** Puts query text into a URL, before its "#fragment". */
function withQuery(url: string, query: string): string {
  const hash = url.indexOf("#");
  const base = hash < 0 ? url : url.slice(0, hash);
  const fragment = hash < 0 ? "" : url.slice(hash);
  return `${base}${base.includes("?") ? "&" : "?"}${query}${fragment}`;
}

class RequestReader {
  private method?: string;
  private head = false;
  private get = false;
  private json = false;
  private hasBody = false;
  // Any data option, also one whose file is left out: curl then sends a content type.
  private hasData = false;
  private upload = false;
  private challengeAuth = false;
  private readonly urls: string[] = [];
  // The pieces of data and what joins them: curl writes "&" before every
  // piece but one of --json, which it appends as it stands.
  private readonly data: string[] = [];
  private readonly query: string[] = [];
  private readonly headers: KeyValue[] = [];
  private readonly cookies: string[] = [];
  private readonly leftOut = new Set<string>();
  private user?: string;
  private bearer?: string;
  private userAgent?: string;
  private referer?: string;

  read(args: readonly CurlArgument[]): CurlRequest {
    for (const arg of args) {
      // Options after "--next" belong to a second request.
      if (arg.name === "next") break;
      this.take(arg.name, arg.value ?? "");
    }
    return this.result();
  }

  private leave(phrase: string) {
    this.leftOut.add(phrase);
  }

  /** A value that names a file to read, as "@name" does, or "@-" the standard input. */
  private fromFile(option: string, value: string): boolean {
    if (!value.startsWith("@")) return false;
    this.leave(
      value === "@-" ? `the standard input of --${option}` : `the data file "${value.slice(1)}" of --${option}`,
    );
    this.hasBody = true;
    this.hasData = true;
    return true;
  }

  private take(name: string, value: string) {
    switch (name) {
      case "url":
        this.urls.push(value);
        break;
      case "request":
        this.method = value;
        break;
      case "head":
        this.head = true;
        break;
      case "get":
        this.get = true;
        break;
      case "data":
      case "data-ascii":
      case "data-binary":
        if (!this.fromFile(name, value)) this.addData(value);
        break;
      case "data-raw":
        this.addData(value);
        break;
      case "json":
        this.json = true;
        if (!this.fromFile(name, value)) this.addData(value, "");
        break;
      case "data-urlencode": {
        const piece = this.encoded(name, value, false);
        if (piece !== undefined) this.addData(piece);
        else this.hasBody = this.hasData = true;
        break;
      }
      case "url-query": {
        const piece = this.encoded(name, value, true);
        if (piece !== undefined) this.query.push(piece);
        break;
      }
      case "form":
      case "form-string":
        this.hasBody = true;
        this.leave(`the multipart form of --${name}`);
        break;
      case "upload-file":
        this.upload = true;
        this.leave(`the uploaded file "${value}" of --upload-file`);
        break;
      case "header":
        if (value.startsWith("@")) this.leave(`the header file "${value.slice(1)}" of --header`);
        else this.headers.push(headerRow(value));
        break;
      case "user":
        this.user = value;
        break;
      case "basic":
        this.challengeAuth = false;
        break;
      case "oauth2-bearer":
        this.bearer = value;
        break;
      case "user-agent":
        this.userAgent = value;
        break;
      case "referer":
        this.referer = value.replace(/;auto$/, "");
        break;
      case "cookie":
        // Without "=" the value names a cookie file.
        if (value.includes("=")) this.cookies.push(value);
        else this.leave(`the cookie file "${value}" of --cookie`);
        break;
      default:
        if (CHALLENGE_AUTH.has(name)) this.challengeAuth = true;
    }
  }

  private addData(piece: string, separator = "&") {
    if (this.data.length > 0) this.data.push(separator);
    this.data.push(piece);
    this.hasBody = true;
    this.hasData = true;
  }

  /** "content", "=content", "name=content", "@file" or "name@file"; "+" first keeps a query piece as written. */
  private encoded(option: string, value: string, query: boolean): string | undefined {
    if (query && value.startsWith("+")) return value.slice(1);
    const at = value.search(/[=@]/);
    if (at >= 0 && value[at] === "@") {
      this.leave(`the data file "${value.slice(at + 1)}" of --${option}`);
      return undefined;
    }
    if (at < 0) return curlEscape(value);
    const name = value.slice(0, at);
    return name === "" ? curlEscape(value.slice(1)) : `${name}=${curlEscape(value.slice(at + 1))}`;
  }

  private result(): CurlRequest {
    const data = this.data.join("");
    let url = this.urls[0];
    if (url !== undefined && this.query.length > 0) url = withQuery(url, this.query.join("&"));
    if (url !== undefined && this.get && this.data.length > 0) url = withQuery(url, data);
    const inBody = this.hasBody && !this.get;
    let method = this.method ?? (this.head ? "HEAD" : this.get ? "GET" : inBody ? "POST" : this.upload ? "PUT" : "GET");
    method = method.toUpperCase();
    // The program sends no body with a GET, so a body makes it a POST.
    if (inBody && method === "GET") method = "POST";

    // A header given with -H wins over the one an option would add. Only
    // names as long as those are compared: a command may give thousands.
    const lengths = new Set(ADDED_NAMES.map((name) => name.length));
    const named = new Set<string>();
    for (const row of this.headers) if (lengths.has(row.key.length)) named.add(row.key.toLowerCase());
    const add = (key: string, value: string) => {
      if (named.has(key.toLowerCase())) return;
      named.add(key.toLowerCase());
      this.headers.push({ key, value, enabled: true });
    };
    if (this.bearer !== undefined) add("Authorization", `Bearer ${this.bearer}`);
    if (this.user !== undefined && !this.challengeAuth) {
      const login = this.user.includes(":") ? this.user : `${this.user}:`;
      add("Authorization", `Basic ${base64(login)}`);
    } else if (this.user !== undefined) {
      this.leave("the login of --user, which curl sends only when challenged");
    }
    if (this.userAgent) add("User-Agent", this.userAgent);
    if (this.referer) add("Referer", this.referer);
    if (this.cookies.length > 0) add("Cookie", this.cookies.join(";"));
    // --json names its types even when -G moves the data into the query.
    if (this.json) {
      add("Content-Type", JSON_TYPE);
      add("Accept", JSON_TYPE);
    } else if (inBody && this.hasData) add("Content-Type", FORM_TYPE);

    return {
      method,
      headers: this.headers,
      body: inBody ? data : "",
      ...(url === undefined ? {} : { url }),
      leftOut: [...this.leftOut],
    };
  }
}

/** The request that curl's arguments describe. */
export function curlRequest(args: readonly CurlArgument[]): CurlRequest {
  return new RequestReader().read(args);
}
