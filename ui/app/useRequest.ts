import { useCallback, useState } from "react";
import { frozenInDevelopment } from "../store/frozenRecords";
import { loadDefaultHeaders } from "../store/load";
import { createDefaultRequest, type Request } from "../store/records";
import type { Update } from "../store/workspace";
import type { ShownResponse } from "../workbench/types";

export type RequestTab = "params" | "headers" | "body" | "scripts";
export type ResponseTab = "body" | "preview" | "headers";

interface CurrentRequest {
  request: Request;
  // The project the request was taken from or saved into; its edits are
  // written back there and nowhere else.
  sourceProjectId?: string;
}

export function useRequest() {
  // The request and the answer are frozen through in development builds and
  // tests, as the workspace's records are (frozenRecords.ts).
  const [current, setHeld] = useState<CurrentRequest>(() =>
    frozenInDevelopment({ request: createDefaultRequest(loadDefaultHeaders()) }),
  );
  const setCurrent = useCallback((next: CurrentRequest | ((state: CurrentRequest) => CurrentRequest)) => {
    setHeld((state) => frozenInDevelopment(typeof next === "function" ? next(state) : next));
  }, []);
  const [response, setHeldResponse] = useState<ShownResponse | null>(null);
  const setResponse = useCallback((next: ShownResponse | null) => setHeldResponse(frozenInDevelopment(next)), []);
  const [loading, setLoading] = useState(false);
  const [activeTab, setActiveTab] = useState<RequestTab>("params");
  const [activeResponseTab, setActiveResponseTab] = useState<ResponseTab>("body");

  // Edits of the current request keep its source.
  const setRequest = useCallback(
    (update: Update<Request>) => {
      setCurrent((state) => {
        const request = typeof update === "function" ? update(state.request) : update;
        return request === state.request ? state : { ...state, request };
      });
    },
    [setCurrent],
  );

  // Makes another record the current request, noting where it came from.
  const replaceRequest = useCallback(
    (request: Request, sourceProjectId?: string) => {
      setCurrent({ request, sourceProjectId });
    },
    [setCurrent],
  );

  return {
    request: current.request,
    requestSourceId: current.sourceProjectId,
    setRequest,
    replaceRequest,
    response,
    setResponse,
    loading,
    setLoading,
    activeTab,
    setActiveTab,
    activeResponseTab,
    setActiveResponseTab,
  };
}

export type RequestState = ReturnType<typeof useRequest>;
