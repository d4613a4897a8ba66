import { signInAddressProblem, signInLinkEmail } from "./signInLink";

describe("signInLinkEmail", () => {
  it.each([
    ["a plain link", "quorvell://auth?email=ada@example.com", "ada@example.com"],
    ["the scheme in capitals", "QUORVELL://auth?email=a@b.c", "a@b.c"],
    ["the host in capitals", "quorvell://AUTH?email=a@b.c", "a@b.c"],
    ["a final slash", "quorvell://auth/?email=a@b.c", "a@b.c"],
    ["percent-escapes", "quorvell://auth?email=a%2Bb%40c.d", "a+b@c.d"],
    ["a plus for a blank, then trimmed", "quorvell://auth?email=++a@b.c+", "a@b.c"],
    ["non-ASCII letters", "quorvell://auth?email=j%C3%B6rg@b.c", "jörg@b.c"],
    ["the first email of two", "quorvell://auth?email=a@b.c&email=x@y.z", "a@b.c"],
    ["other parameters around it", "quorvell://auth?from=site&email=a@b.c&x=1", "a@b.c"],
    ["an ampersand escaped in the value", "quorvell://auth?email=a%26b@c.d", "a&b@c.d"],
    ["a second ? ends the parameters", "quorvell://auth?email=a@b.c?email=x@y.z", "a@b.c"],
    ["a fragment is no part of the value", "quorvell://auth?email=a@b.c#more", "a@b.c"],
    ["markup is kept as text", "quorvell://auth?email=%3Cimg%20src=x%3E@b.c", "<img src=x>@b.c"],
  ])("takes %s", (_name, link, email) => {
    expect(signInLinkEmail(link)).toBe(email);
  });

  it.each([
    ["another scheme", "https://auth?email=a@b.c"],
    ["a scheme that only begins alike", "quorvellx://auth?email=a@b.c"],
    ["another host", "quorvell://authorize?email=a@b.c"],
    ["a host that only begins alike", "quorvell://auth.evil?email=a@b.c"],
    ["a user part", "quorvell://a@b.c@auth?email=a@b.c"],
    ["a user and password", "quorvell://u:p@auth?email=a@b.c"],
    ["a port", "quorvell://auth:80?email=a@b.c"],
    ["a path", "quorvell://auth/other?email=a@b.c"],
    ["no authority", "quorvell:auth?email=a@b.c"],
    ["no query", "quorvell://auth"],
    ["no email", "quorvell://auth?mail=a@b.c"],
    ["an empty email", "quorvell://auth?email="],
    ["a blank email", "quorvell://auth?email=%20+%09"],
    ["the email only in the fragment", "quorvell://auth#?email=a@b.c"],
    ["the email only after a second ?", "quorvell://auth?x=1?email=a@b.c"],
    ["not a URL", "not a link"],
    ["not a text", ["quorvell://auth?email=a@b.c"]],
    ["nothing", undefined],
  ])("ignores %s", (_name, link) => {
    expect(signInLinkEmail(link)).toBeNull();
  });
});

describe("signInAddressProblem", () => {
  const hidden = "The address in the link holds hidden or control characters, so it cannot be shown as it is.";
  const long = "The address in the link is longer than 254 characters, more than any address can be.";
  it.each([
    ["a plain address", "ada@example.com", null],
    ["letters of any script", "jörg.ünal@例え.jp", null],
    ["markup, shown as text", "<b>bob</b>@example.com", null],
    ["inner blanks, shown as they are", "a b@c.d", null],
    ["the longest address", `${"a".repeat(242)}@example.com`, null],
    ["254 letters outside the basic plane", "𝒶".repeat(254), null],
    ["a line break", "mallory@evil.com\n\nSign in as you@yourcompany.com", hidden],
    ["a carriage return", "a@b.c\rx", hidden],
    ["a NUL", "admin@example.com\0.evil", hidden],
    ["a right-to-left override", "\u202emoc.elgoog@nimda", hidden],
    ["a zero-width space", "ad\u200bmin@google.com", hidden],
    ["a left-to-right isolate", "\u2066admin@google.com\u2069", hidden],
    ["a line separator", "a@b.c\u2028x", hidden],
    ["a paragraph separator", "a@b.c\u2029x", hidden],
    ["a soft hyphen", "ad\u00admin@b.c", hidden],
    ["one letter too many", `${"a".repeat(243)}@example.com`, long],
    ["100,000 characters", `${"a".repeat(100_000)}@example.com`, long],
  ])("%s", (_name, email, problem) => {
    expect(signInAddressProblem(email)).toBe(problem);
  });

  it("reads addresses as a link carries them", () => {
    const email = signInLinkEmail(`quorvell://auth?email=${encodeURIComponent("\u202emoc.elgoog@nimda")}`);
    expect(email).toBe("\u202emoc.elgoog@nimda");
    expect(signInAddressProblem(email!)).toBe(hidden);
  });
});
