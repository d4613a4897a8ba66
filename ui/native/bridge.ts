// The only module that talks to the native side. Everything else in the page
// goes through the typed wrappers in this folder, so tests can replace them.
import { errorText } from "../store/errorText";

export interface NativeBridge {
  invoke(cmd: string, args?: object): Promise<unknown>;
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

export async function invoke<T = unknown>(cmd: string, args?: object): Promise<T> {
  const native = bridge();
  if (!native) throw BRIDGE_MISSING;
  try {
    return (await native.invoke(cmd, args ?? {})) as T;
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
