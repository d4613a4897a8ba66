// Reading a reply's body with a bound on its size, so that a large or
// endless body is refused once it passes the bound instead of being held.

export type InTime = <T>(step: Promise<T>) => Promise<T>;

const asItComes: InTime = (step) => step;

// The body as UTF-8 text, as `Response.text` reads it. Past `limit` bytes
// (declared or received) it throws and stops the transfer. Each read goes
// through `inTime`, which may end it early.
export async function readBoundedText(response: Response, limit: number, inTime: InTime = asItComes): Promise<string> {
  const tooLarge = () => new Error(`the reply is larger than ${limit} bytes`);
  const declared = Number(response.headers.get("content-length") ?? "");
  if (declared > limit) {
    void response.body?.cancel().catch(() => {});
    throw tooLarge();
  }
  if (!response.body) return "";
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let size = 0;
  let text = "";
  try {
    for (;;) {
      const { done, value } = await inTime(reader.read());
      if (done) break;
      size += value.byteLength;
      if (size > limit) throw tooLarge();
      text += decoder.decode(value, { stream: true });
    }
  } catch (error) {
    void reader.cancel().catch(() => {});
    throw error;
  }
  return text + decoder.decode();
}
