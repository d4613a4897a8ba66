import { signInLinkEmail } from "./signInLink";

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
