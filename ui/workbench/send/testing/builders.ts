// Tests only: request records and a small in-memory root view for the send flow.
import { vi } from "vitest";
import type { ShownResponse } from "../../types";
import type { ApiResponse, Environments, HistoryEntry, KeyValue, Request } from "../../../store/records";
import { createReindenter } from "../reindent";
import { createScriptRunner, SCRIPT_REALM_SOURCE } from "../scriptRunner";
import type { SendFlowDeps } from "../sendFlow";
import { envMap } from "../../../test/builders";
import { nodeWorkerFactory } from "./nodeWorker";

export function row(key: string, value: string, enabled = true): KeyValue {
  return { key, value, enabled };
}

export function makeRequest(fields: Partial<Request> = {}): Request {
  return {
    method: "GET",
    url: "http://127.0.0.1:9/",
    headers: [],
    params: [],
    body: "",
    bodyType: "json",
    formData: [],
    urlEncoded: [],
    preRequestScript: "",
    postResponseScript: "",
    ...fields,
  };
}

export function reply(fields: Partial<ApiResponse> = {}): ApiResponse {
  return { status: 200, body: "", headers: {}, time: "3ms", size: "0.00 KB", ...fields };
}

export interface ProjectState {
  history: HistoryEntry[];
  environments: Environments;
}

/** A project as tests write it, with its environments as object literals. */
export interface ProjectFixture {
  history: HistoryEntry[];
  environments: Record<string, Record<string, unknown>>;
}

/**
 * The root view's cells as plain fields, with the send flow's operations
 * writing into them, and scripts run in real worker threads.
 */
export function sendHarness(options: {
  request: Request;
  projects?: Record<string, ProjectFixture>;
  activeProjectId?: string;
  activeEnv?: string;
  answer?: (req: unknown) => unknown;
  timeLimitMs?: number;
}) {
  const state = {
    request: options.request,
    response: null as ShownResponse | null,
    loading: false,
    loadingChanges: [] as boolean[],
    activeProjectId: options.activeProjectId ?? "p1",
    activeEnv: options.activeEnv ?? "Dev",
    projects: Object.fromEntries(
      Object.entries(options.projects ?? { p1: { history: [], environments: { Dev: {} } } }).map(([id, fixture]) => [
        id,
        { history: fixture.history, environments: envMap(fixture.environments) } as ProjectState,
      ]),
    ),
    confirmDialog: null as Parameters<SendFlowDeps["setConfirmDialog"]>[0] | null,
  };
  const project = (id: string) => state.projects[id];
  const invoke = vi.fn(async (_command: string, args?: Record<string, unknown>) =>
    (options.answer ?? (() => reply()))(args?.req),
  );
  const logError = vi.fn();
  const sleep = vi.fn(async () => {});
  const deps: SendFlowDeps = {
    getRequest: () => state.request,
    setRequest: (request) => {
      state.request = request;
    },
    getActiveVariables: () => project(state.activeProjectId)?.environments.get(state.activeEnv) ?? new Map(),
    getActiveEnv: () => state.activeEnv,
    getActiveProjectId: () => state.activeProjectId,
    setLoading: (loading) => {
      state.loading = loading;
      state.loadingChanges.push(loading);
    },
    setResponse: (response) => {
      state.response = response;
    },
    setHistoryFor: (id, update) => {
      if (project(id)) project(id).history = update(project(id).history);
    },
    setEnvironmentsFor: (id, update) => {
      if (project(id)) project(id).environments = update(project(id).environments);
    },
    setConfirmDialog: (dialog) => {
      state.confirmDialog = dialog;
    },
    invoke,
    runScript: createScriptRunner({
      createWorker: nodeWorkerFactory(SCRIPT_REALM_SOURCE),
      timeLimitMs: options.timeLimitMs ?? 10_000,
    }),
    reindent: createReindenter({ createWorker: null }),
    sleep,
    now: () => 1_700_000_000_000,
    newId: () => "entry0001",
    logError,
  };
  return { state, deps, invoke, logError, sleep, project };
}
