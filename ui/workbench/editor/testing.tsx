// Tests only: the root view's request cell and row operations around the editor.
import { useState } from "react";
import type { Request } from "../../store/records";
import { addKeyValuePair, removeKeyValuePair, updateKeyValuePair } from "../../store/keyValueRows";
import type { RowOperations } from "./rowOperations";

export function setPageWidth(width: number): void {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  window.dispatchEvent(new Event("resize"));
}

/** Holds the request like the root view does and reports each stored record. */
export function WithRequest({
  initial,
  onStore,
  children,
}: {
  initial: Request;
  onStore?: (request: Request) => void;
  children: (props: { request: Request; setRequest: (request: Request) => void } & RowOperations) => React.ReactNode;
}) {
  const [request, setRequestState] = useState(initial);
  const setRequest = (next: Request) => {
    onStore?.(next);
    setRequestState(next);
  };
  const change = (update: (current: Request) => Request) => setRequest(update(request));
  return children({
    request,
    setRequest,
    updateKeyValuePair: (list, index, field, value) => change((r) => updateKeyValuePair(r, list, index, field, value)),
    addKeyValuePair: (list) => change((r) => addKeyValuePair(r, list)),
    removeKeyValuePair: (list, index) => change((r) => removeKeyValuePair(r, list, index)),
  });
}
