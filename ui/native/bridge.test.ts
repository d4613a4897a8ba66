import { BRIDGE_MISSING, invoke, listen, type NativeBridge } from "./bridge";
import { handleDragPress } from "./window";

function install(bridge: Partial<NativeBridge> | undefined) {
  window.__QUORVELL__ = bridge as NativeBridge | undefined;
}

afterEach(() => install(undefined));

describe("the bridge wrappers", () => {
  it("reject with a clear text when the page runs outside the program", async () => {
    await expect(invoke("handle_api_request", {})).rejects.toBe(BRIDGE_MISSING);
    await expect(listen("deeplink-auth", () => {})).rejects.toBe(BRIDGE_MISSING);
  });

  it.each([
    ["a plain text", "Invalid method", "Invalid method"],
    ["an error object", new Error("boom"), "boom"],
  ])("hand on a native rejection given as %s as its text", async (_label, reason, text) => {
    install({ invoke: () => Promise.reject(reason) });
    await expect(invoke("handle_api_request")).rejects.toBe(text);
  });

  it("pass the command and its arguments, an empty object when none are given", async () => {
    const native = vi.fn(() => Promise.resolve({ status: 200 }));
    install({ invoke: native });
    await expect(invoke("verify_user", { email: "a@b" })).resolves.toEqual({ status: 200 });
    await invoke("plugin:window|start_dragging");
    expect(native.mock.calls).toEqual([
      ["verify_user", { email: "a@b" }],
      ["plugin:window|start_dragging", {}],
    ]);
  });

  it("listen answers an operation that removes that listener", async () => {
    const unlisten = vi.fn(() => Promise.resolve());
    install({ listen: () => Promise.resolve(7), unlisten });
    const stop = await listen("deeplink-auth", () => {});
    await stop();
    expect(unlisten).toHaveBeenCalledWith("deeplink-auth", 7);
  });
});

describe("the window-drag marker", () => {
  it("leaves presses on the marked element's children alone", () => {
    const native = vi.fn(() => Promise.resolve());
    install({ invoke: native });
    const strip = document.createElement("div");
    const child = document.createElement("button");
    handleDragPress({ button: 0, detail: 1, target: child, currentTarget: strip });
    expect(native).not.toHaveBeenCalled();
    handleDragPress({ button: 0, detail: 1, target: strip, currentTarget: strip });
    expect(native).toHaveBeenCalledWith("plugin:window|start_dragging", {});
  });
});
