// What the shell's page scripts see besides the DOM. Kept to these scripts,
// so the page's own code is not told of globals it cannot reach.

// The bridge's protocol, which the shell runs the bridge's scripts with.
export type BridgeProtocol = typeof import("./bridge_protocol.json");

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

// The protocol's three handlers: a call, a piece of a large answer, and a
// part of a long call, answered with the call's number for a part that more
// follow and with the call's answer for the last.
export type CallHandler = ReplyHandler<CallAnswer>;
export type PieceHandler = ReplyHandler<string>;
export type CallPartHandler = ReplyHandler<number | CallAnswer>;

// Delivers one event to the page's listener `id`.
export type Emit = (id: number, event: string, payload: string) => void;

// The global object of the isolated world that the bridge's handlers live
// in, under the protocol's names, and where the shell finds its Emit.
export interface WorldWindow extends Window {
  webkit: { messageHandlers: Record<string, unknown> };
  [emitFunction: string]: unknown;
}

// Makes the value of a long text member from the pieces it came in.
export type ReadLongText = (pieces: string[]) => unknown;

// The page's bridge global. A call's answer is its JSON value; a long text
// member of it comes as the join of its pieces, or as what `readLongText`
// makes of them.
export interface Bridge {
  invoke(cmd: string, args?: object, readLongText?: ReadLongText): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

export type PageWindow = Omit<Window, "confirm"> & {
  __QUORVELL__?: Bridge;
  // The dialog plug-in's confirm answers with a promise.
  confirm(message?: unknown): unknown;
};
