// Reads the address out of a sign-in link: "quorvell://auth?email=...".
//
// The link is read as a URL, so that only the program's own sign-in links
// count: the scheme "quorvell", the host "auth" and nothing else, no user
// part and no port. Its query is read up to a second "?", if any, as form
// pairs; the fragment is no part of it. The first "email" is trimmed, and an
// empty one makes the link no sign-in link.
export function signInLinkEmail(link: unknown): string | null {
  if (typeof link !== "string") return null;
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return null;
  }
  if (url.protocol !== "quorvell:" || url.hostname.toLowerCase() !== "auth") return null;
  if (url.username !== "" || url.password !== "" || url.port !== "") return null;
  if (url.pathname !== "" && url.pathname !== "/") return null;
  const query = url.search.slice(1);
  const cut = query.indexOf("?");
  const email = new URLSearchParams(cut < 0 ? query : query.slice(0, cut)).get("email");
  const trimmed = email?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

// The longest an address can be: the 256 octets of a mail path, less its
// angle brackets.
export const MAX_ADDRESS_LENGTH = 254;

// Characters that change or hide what is shown: controls and line breaks,
// and format characters (bidirectional overrides and isolates, zero-width
// spaces and joiners).
const HIDDEN_CHARACTERS = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;

// Why an address from a link cannot be shown in a confirmation as exactly
// what will be looked up, or null when it can.
export function signInAddressProblem(email: string): string | null {
  if (HIDDEN_CHARACTERS.test(email))
    return "The address in the link holds hidden or control characters, so it cannot be shown as it is.";
  if ([...email].length > MAX_ADDRESS_LENGTH)
    return `The address in the link is longer than ${MAX_ADDRESS_LENGTH} characters, more than any address can be.`;
  return null;
}
