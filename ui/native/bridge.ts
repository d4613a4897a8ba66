// The only module that talks to the native side. Everything else in the page
// goes through the typed wrappers in this folder, so tests can replace them.
import { errorText } from "../store/errorText";
import { LongText } from "../store/longText";

export interface NativeBridge {
  /**
   * A long text member of the answer, which comes in pieces, is the join of
   * the pieces, or what `readLongText` makes of them.
   */
  invoke(cmd: string, args?: object, readLongText?: (pieces: string[]) => unknown): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __QUORVELL__?: NativeBridge;
    // The shell runs this before it closes the window, and waits a short
    // while for it to return.
    __quorvellFlush?: () => void;
  }
}

export const BRIDGE_MISSING = "The native bridge is not available (the page is not running inside Quorvell)";

function bridge(): NativeBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUORVELL__;
}

export function invoke<T = unknown>(cmd: string, args?: object): Promise<T> {
  return call<T>(cmd, args);
}

// The reader of the pieces a long text member of an answer comes in.
const readLongText = (pieces: string[]): LongText => LongText.ofPieces(pieces);

/**
 * invoke, for a command whose answer may hold a long text (the request
 * command's body): that member is then a LongText of the pieces it came
 * in, never joined.
 */
export function invokeWithLongText<T = unknown>(cmd: string, args?: object): Promise<T> {
  return call<T>(cmd, args, readLongText);
}

async function call<T>(cmd: string, args: object | undefined, read?: typeof readLongText): Promise<T> {
  const native = bridge();
  if (!native) throw BRIDGE_MISSING;
  try {
    return (await (read ? native.invoke(cmd, args ?? {}, read) : native.invoke(cmd, args ?? {}))) as T;
  } catch (reason) {
    throw errorText(reason);
  }
}

export type Unlisten = () => Promise<void>;

export async function listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const native = bridge();
  if (!native) throw BRIDGE_MISSING;
  let id: number;
  try {
    id = await native.listen(event, handler);
  } catch (reason) {
    throw errorText(reason);
  }
  return async () => {
    try {
      await native.unlisten(event, id);
    } catch (reason) {
      throw errorText(reason);
    }
  };
}

// Lets the page finish what it has not stored yet when the shell closes the
// window; answers the function that takes the handler away again.
export function onWindowClose(handler: () => void): () => void {
  window.__quorvellFlush = handler;
  return () => {
    if (window.__quorvellFlush === handler) delete window.__quorvellFlush;
  };
}
