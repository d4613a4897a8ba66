// What the shell's page scripts see besides the DOM. Kept to these scripts,
// so the page's own code is not told of globals it cannot reach.

// A large answer: the number it is kept under and the count of its pieces.
// With `rest`, the pieces are the text of the member `member` and `rest` is
// the answer's JSON text with null in its place.
export interface LargeAnswer {
  answer: number;
  pieces: number;
  rest?: string;
  member?: string;
}

// What the bridge's isolated world hands back for a call: the answer's text,
// or a large answer.
export type CallAnswer = string | LargeAnswer;

// A script message handler that answers, as the engine's reply-capable ones do.
export interface ReplyHandler<Answer> {
  postMessage(message: string): Promise<Answer>;
}

// The global object of the isolated world that the bridge's handlers live in.
export interface WorldWindow extends Window {
  webkit: {
    messageHandlers: {
      quorvell: ReplyHandler<CallAnswer>;
      quorvellPiece: ReplyHandler<string>;
      // The call's number for a part that more follow, the call's answer
      // for the last.
      quorvellCallPart: ReplyHandler<number | CallAnswer>;
    };
  };
  __quorvellEmit: (id: number, event: string, payload: string) => void;
}

// The page's bridge global.
export interface Bridge {
  invoke(cmd: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

export type PageWindow = Omit<Window, "confirm"> & {
  __QUORVELL__?: Bridge;
  // The dialog plug-in's confirm answers with a promise.
  confirm(message?: unknown): unknown;
};
