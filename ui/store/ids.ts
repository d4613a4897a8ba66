const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";
const ID_LENGTH = 9;

// Projects, requests, history entries and notices: nine random base-36 characters.
export function newId(): string {
  let id = "";
  const bytes = new Uint8Array(16);
  while (id.length < ID_LENGTH) {
    crypto.getRandomValues(bytes);
    for (const byte of bytes) {
      // 252 is the largest multiple of 36 that fits a byte; dropping the
      // bytes above it keeps every character equally likely.
      if (byte < 252 && id.length < ID_LENGTH) id += BASE36[byte % 36];
    }
  }
  return id;
}

// Collections and folders: the decimal text of a random fraction.
export function newFolderId(): string {
  return String(Math.random());
}
