import type { ConfirmDialogState } from "../../shell/ConfirmDialog";
import type { FailureResponse, Invoke, ShownResponse } from "../types";
import type { ApiResponse, Environment, Environments, HistoryEntry, Request } from "../../store/records";
import { LongText } from "../../store/longText";
import { scriptValue } from "../../store/variableValues";
import { assembleRequest } from "./assemble";
import { CANNED_REPLY_DELAY_MS, cannedReply, isCannedReplyUrl } from "./cannedReply";
import type { Reindenter } from "./reindent";
import { isInertScript, ScriptFailure, type ScriptResult, type ScriptRunner } from "./scriptRunner";

export const HISTORY_LIMIT = 50;

/** What the send flow reads from and hands to the root view. */
export interface SendFlowDeps {
  /** The request being edited, as it stands now. */
  getRequest(): Request;
  setRequest(request: Request): void;
  getActiveVariables(): Environment;
  getActiveEnv(): string;
  getActiveProjectId(): string;
  setLoading(loading: boolean): void;
  setResponse(response: ShownResponse | null): void;
  /** Updates the history of the named project, whichever is active by then. */
  setHistoryFor(projectId: string, update: (history: HistoryEntry[]) => HistoryEntry[]): void;
  /** Updates the environments of the named project, whichever is active by then. */
  setEnvironmentsFor(projectId: string, update: (environments: Environments) => Environments): void;
  setConfirmDialog(dialog: ConfirmDialogState): void;
  invoke: Invoke;
  runScript: ScriptRunner;
  reindent: Reindenter;
  sleep(ms: number): Promise<void>;
  now(): number;
  newId(): string;
  logError(...data: unknown[]): void;
}

export function failureResponse(text: string): FailureResponse {
  return { error: text, status: 500, body: text, time: "0ms", size: "0 KB", headers: {} };
}

/** The text a failure is shown with: a thrown text unchanged, else its text form. */
export function failureText(thrown: unknown): string {
  if (thrown instanceof ScriptFailure) return thrown.text;
  try {
    return String(thrown);
  } catch {
    return Object.prototype.toString.call(thrown);
  }
}

/** The environments with one variable set, in its place or after the others. */
export function withVariable(environments: Environments, envName: string, name: string, value: unknown): Environments {
  const variables = new Map(environments.get(envName));
  // Values that are not text are stored as the script gave them.
  variables.set(name, value);
  return new Map(environments).set(envName, variables);
}

export function historyEntry(request: Request, response: ShownResponse, id: string, timestamp: number): HistoryEntry {
  // The three fields go last, in place of any the request already carried.
  const { id: _id, timestamp: _timestamp, response: _response, ...fields } = request;
  return { ...fields, id, timestamp, response };
}

function withFlatBody(reply: ApiResponse): ApiResponse {
  return reply.body instanceof LongText ? { ...reply, body: reply.body.flatText() } : reply;
}

function sameRecord(a: unknown, b: unknown): boolean {
  return a === b || JSON.stringify(a) === JSON.stringify(b);
}

// A script with nothing to run: the send goes on without waiting for it.
function nothingToRun(code: string): boolean {
  return code === "" || isInertScript(code);
}

async function runUserScript(
  deps: SendFlowDeps,
  code: string,
  variables: ReadonlyMap<string, unknown>,
  req: Request,
  res: unknown,
  onSet: (name: string, value: unknown) => void,
): Promise<ScriptResult> {
  if (nothingToRun(code)) return { req, res };
  // Numbers kept as their text reach the script as that text.
  const given = new Map([...variables].map(([name, value]) => [name, scriptValue(value)]));
  try {
    return await deps.runScript({ code, variables: given, req, res, onSet });
  } catch (error) {
    deps.logError("Script execution failed:", failureText(error));
    throw error;
  }
}

/**
 * One send: scripts, assembly, the exchange (or the demo reply), the shown
 * reply and its history entry. Any failure is shown as the failure response
 * and records nothing.
 */
export async function sendRequest(deps: SendFlowDeps): Promise<void> {
  deps.setLoading(true);
  try {
    // This send's variable writes and its history entry go to the project
    // and environment active now, even if the user switches meanwhile.
    const projectId = deps.getActiveProjectId();
    const envName = deps.getActiveEnv();
    const variables = new Map<string, unknown>(deps.getActiveVariables());
    const onSet = (name: string, value: unknown) => {
      variables.set(name, value);
      deps.setEnvironmentsFor(projectId, (environments) => withVariable(environments, envName, name, value));
    };

    let request = deps.getRequest();
    // The last version of the request the editor holds because of this send.
    let editorCopy = request;
    const adoptScriptRequest = (changed: Request | undefined) => {
      if (changed === undefined || sameRecord(changed, request)) return;
      request = changed;
      // A script's change stays in the editor unless the user edited meanwhile.
      if (sameRecord(deps.getRequest(), editorCopy)) {
        deps.setRequest(changed);
        editorCopy = changed;
      }
    };
    const runScript = async (code: string, res: unknown): Promise<unknown> => {
      try {
        const result = await runUserScript(deps, code, variables, request, res, onSet);
        adoptScriptRequest(result.req);
        return result.res;
      } catch (error) {
        if (error instanceof ScriptFailure) adoptScriptRequest(error.req);
        throw error;
      }
    };

    // Without a script the request is handed over at once, in the press
    // itself, and the page draws that a send runs while it is under way.
    const before = request.preRequestScript ?? "";
    if (!nothingToRun(before)) await runScript(before, undefined);

    const httpRequest = assembleRequest(request, variables);
    let reply: ApiResponse;
    if (isCannedReplyUrl(httpRequest.url)) {
      await deps.sleep(CANNED_REPLY_DELAY_MS);
      reply = cannedReply();
    } else {
      reply = (await deps.invoke("handle_api_request", { req: httpRequest })) as ApiResponse;
    }

    const after = request.postResponseScript ?? "";
    // A script is handed the body as one text, as it reads it.
    if (!nothingToRun(after)) reply = (await runScript(after, withFlatBody(reply))) as ApiResponse;

    const body: unknown = reply.body;
    const laidOut = typeof body === "string" || body instanceof LongText ? await deps.reindent(body) : null;
    const shown: ApiResponse = laidOut ? { ...reply, body: laidOut.text } : reply;
    deps.setResponse(shown);
    // A body too long to be stored may be kept deflated in the history.
    const kept = laidOut && laidOut.kept !== laidOut.text ? { ...shown, body: laidOut.kept } : shown;
    const entry = historyEntry(request, kept, deps.newId(), deps.now());
    deps.setHistoryFor(projectId, (history) => [entry, ...history].slice(0, HISTORY_LIMIT));
  } catch (error) {
    deps.setResponse(failureResponse(failureText(error)));
  } finally {
    deps.setLoading(false);
  }
}

/**
 * The Send action: nothing for an empty URL, a confirmation before a
 * DELETE, otherwise the send at once.
 */
export function handleSend(deps: SendFlowDeps): void {
  const { url, method } = deps.getRequest();
  if (url === "") return;
  if (method !== "DELETE") {
    void sendRequest(deps);
    return;
  }
  const dialog: ConfirmDialogState = {
    isOpen: true,
    title: "Confirm Delete",
    message: `Delete request to ${url}?`,
    onConfirm: () => {
      deps.setConfirmDialog({ ...dialog, isOpen: false });
      void sendRequest(deps);
    },
  };
  deps.setConfirmDialog(dialog);
}
