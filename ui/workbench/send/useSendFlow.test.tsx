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

  describe("the running state", () => {
    // Frames come only when the test says so.
    let frames: FrameRequestCallback[];
    beforeEach(() => {
      frames = [];
      vi.spyOn(window, "requestAnimationFrame").mockImplementation((run) => frames.push(run));
      vi.spyOn(window, "cancelAnimationFrame").mockImplementation((id) => {
        frames[id - 1] = () => {};
      });
    });
    afterEach(() => vi.restoreAllMocks());
    const nextFrame = () => act(() => frames.splice(0).forEach((run) => run(0)));

    it("is not drawn for an answer that comes before the next frame", async () => {
      const p = props();
      const { result } = renderHook(() => useSendFlow(p));
      await act(() => result.current.sendRequest());
      nextFrame();
      expect(vi.mocked(p.setLoading).mock.calls).toEqual([[false]]);
    });

    it("is drawn in the next frame while the send runs, and a press before it sends nothing more", async () => {
      let answer = (_: unknown) => {};
      const invoke = vi.fn(() => new Promise((resolve) => (answer = resolve)));
      const p = props({ invoke });
      const { result } = renderHook(() => useSendFlow(p));
      act(() => result.current.handleSend());
      act(() => result.current.handleSend());
      expect(invoke).toHaveBeenCalledTimes(1);
      expect(p.setLoading).not.toHaveBeenCalled();
      nextFrame();
      expect(vi.mocked(p.setLoading).mock.calls).toEqual([[true]]);
      await act(async () => answer(reply({ body: "[1]" })));
      await vi.waitFor(() => expect(vi.mocked(p.setLoading).mock.calls).toEqual([[true], [false]]));
    });
  });
});
