const ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";

/** Nine random base-36 characters, the page's identifier form. */
export function newId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(9));
  return Array.from(bytes, (byte) => ALPHABET[byte % 36]).join("");
}
