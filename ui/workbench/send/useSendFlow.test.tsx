import { act, renderHook } from "@testing-library/react";
import type { HistoryEntry } from "../../store/records";
import { makeRequest, reply } from "./testing/builders";
import { useSendFlow, type SendFlowProps } from "./useSendFlow";

function props(fields: Partial<SendFlowProps> = {}): SendFlowProps {
  return {
    request: makeRequest(),
    setRequest: vi.fn(),
    activeVariables: new Map(),
    activeEnv: "No Environment",
    activeProjectId: "p1",
    setLoading: vi.fn(),
    setResponse: vi.fn(),
    setHistoryFor: vi.fn(),
    setEnvironmentsFor: vi.fn(),
    setConfirmDialog: vi.fn(),
    invoke: vi.fn(async () => reply({ body: "[1]" })),
    ...fields,
  };
}

describe("useSendFlow", () => {
  it("sends what the root view holds at the moment Send is pressed", async () => {
    const first = props();
    const { result, rerender } = renderHook((p: SendFlowProps) => useSendFlow(p), { initialProps: first });
    const handlers = result.current;
    const latest = props({
      request: makeRequest({ url: "http://h/{{v}}" }),
      activeVariables: new Map([["v", "now"]]),
      activeProjectId: "p2",
    });
    rerender(latest);
    // The handlers keep their identity and read the newest props.
    expect(result.current.handleSend).toBe(handlers.handleSend);

    await act(() => result.current.sendRequest());
    expect(latest.invoke).toHaveBeenCalledWith("handle_api_request", {
      req: { method: "GET", url: "http://h/now", headers: {}, body: null },
    });
    expect(latest.setResponse).toHaveBeenCalledWith(reply({ body: "[\n  1\n]" }));
    const [projectId, update] = vi.mocked(latest.setHistoryFor).mock.calls[0];
    expect(projectId).toBe("p2");
    expect(update([]).map((entry: HistoryEntry) => entry.url)).toEqual(["http://h/{{v}}"]);
    expect(latest.setLoading).toHaveBeenLastCalledWith(false);
    expect(first.invoke).not.toHaveBeenCalled();
  });

  it("opens the DELETE confirmation through the root view's dialog", () => {
    const p = props({ request: makeRequest({ method: "DELETE", url: "http://h/1" }) });
    const { result } = renderHook(() => useSendFlow(p));
    act(() => result.current.handleSend());
    expect(p.setConfirmDialog).toHaveBeenCalledWith(expect.objectContaining({ title: "Confirm Delete", isOpen: true }));
    expect(p.invoke).not.toHaveBeenCalled();
  });
});
