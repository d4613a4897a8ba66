// curl's own reading of its arguments: which options take a value, the
// single-letter forms and their bundles ("-sSL", "-XPOST"), and the words
// that are URLs. Long names are matched in any letter case, as curl does.

// Every long option that takes a value; any other option stands alone.
const VALUE_OPTIONS = new Set(
  (
    "abstract-unix-socket alt-svc aws-sigv4 cacert capath cert cert-type ciphers config connect-timeout " +
    "connect-to continue-at cookie cookie-jar create-file-mode crlfile curves data data-ascii data-binary " +
    "data-raw data-urlencode delegation dns-interface dns-ipv4-addr dns-ipv6-addr dns-servers doh-url " +
    "dump-header ech egd-file engine etag-compare etag-save expect100-timeout form form-string ftp-account " +
    "ftp-alternative-to-user ftp-method ftp-port ftp-ssl-ccc-mode happy-eyeballs-timeout-ms " +
    "haproxy-clientip header hostpubmd5 hostpubsha256 hsts interface ip-tos ipfs-gateway json " +
    "keepalive-cnt keepalive-time key key-type knownhosts krb libcurl limit-rate local-port login-options " +
    "mail-auth mail-from mail-rcpt max-filesize max-redirs max-time netrc-file noproxy oauth2-bearer output " +
    "output-dir parallel-max pass pinnedpubkey preproxy proto proto-default proto-redir proxy proxy-cacert " +
    "proxy-capath proxy-cert proxy-cert-type proxy-ciphers proxy-crlfile proxy-header proxy-key " +
    "proxy-key-type proxy-pass proxy-pinnedpubkey proxy-service-name proxy-tls13-ciphers " +
    "proxy-tlsauthtype proxy-tlspassword proxy-tlsuser proxy-user proxy1.0 pubkey quote random-file range " +
    "rate referer request request-target resolve retry retry-delay retry-max-time sasl-authzid " +
    "service-name sigalgs socks4 socks4a socks5 socks5-gssapi-service socks5-hostname speed-limit " +
    "speed-time ssl-sessions stderr telnet-option tftp-blksize time-cond tls-max tls13-ciphers tlsauthtype " +
    "tlspassword tlsuser trace trace-ascii trace-config unix-socket upload-file upload-flags url url-query " +
    "user user-agent variable vlan-priority write-out"
  ).split(" "),
);

// Single letters and the long option each stands for.
const SHORT_OPTIONS: Record<string, string> = {
  "0": "http1.0",
  "1": "tlsv1",
  "2": "sslv2",
  "3": "sslv3",
  "4": "ipv4",
  "6": "ipv6",
  "#": "progress-bar",
  ":": "next",
  a: "append",
  A: "user-agent",
  b: "cookie",
  B: "use-ascii",
  c: "cookie-jar",
  C: "continue-at",
  d: "data",
  D: "dump-header",
  e: "referer",
  E: "cert",
  f: "fail",
  F: "form",
  g: "globoff",
  G: "get",
  h: "help",
  H: "header",
  i: "include",
  I: "head",
  j: "junk-session-cookies",
  J: "remote-header-name",
  k: "insecure",
  K: "config",
  l: "list-only",
  L: "location",
  m: "max-time",
  M: "manual",
  n: "netrc",
  N: "no-buffer",
  o: "output",
  O: "remote-name",
  p: "proxytunnel",
  P: "ftp-port",
  q: "disable",
  Q: "quote",
  r: "range",
  R: "remote-time",
  s: "silent",
  S: "show-error",
  t: "telnet-option",
  T: "upload-file",
  u: "user",
  U: "proxy-user",
  v: "verbose",
  V: "version",
  w: "write-out",
  x: "proxy",
  X: "request",
  y: "speed-time",
  Y: "speed-limit",
  z: "time-cond",
  Z: "parallel",
};

/** One option with its value, or a URL (named "url", as "--url" gives one). */
export interface CurlArgument {
  name: string;
  value?: string;
}

/**
 * The options and URLs of curl's arguments in their order. An option whose
 * value is missing at the end is dropped; after "--" every word is a URL.
 */
export function curlArguments(words: readonly string[]): CurlArgument[] {
  const out: CurlArgument[] = [];
  let options = true;
  for (let i = 0; i < words.length; i++) {
    const word = words[i];
    if (!options || word.length < 2 || word[0] !== "-") {
      out.push({ name: "url", value: word });
    } else if (word === "--") {
      options = false;
    } else if (word[1] === "-") {
      const name = word.slice(2).toLowerCase();
      if (!VALUE_OPTIONS.has(name)) out.push({ name });
      else if (i + 1 < words.length) out.push({ name, value: words[++i] });
    } else {
      // A bundle of letters; the first that takes a value takes the rest of
      // the word, or the next word when nothing follows it.
      for (let k = 1; k < word.length; k++) {
        const name = SHORT_OPTIONS[word[k]] ?? `-${word[k]}`;
        if (!VALUE_OPTIONS.has(name)) {
          out.push({ name });
          continue;
        }
        const rest = word.slice(k + 1);
        if (rest !== "") out.push({ name, value: rest });
        else if (i + 1 < words.length) out.push({ name, value: words[++i] });
        break;
      }
    }
  }
  return out;
}
