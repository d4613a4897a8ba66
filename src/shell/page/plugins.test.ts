import { openPage, script } from "./harness";

describe("the dialog plug-in's page script", () => {
  it.each([
    ["a text", "Saved.", "Saved."],
    ["nothing", undefined, ""],
    ["a number", 42, "42"],
  ])("puts the system's message box behind alert, given %s", async (_label, given, shown) => {
    const page = openPage({ scripts: ["dialog.js"] });
    expect(page.window.alert(given)).toBeUndefined();
    const message = await page.call.take(0);
    expect(JSON.parse(message.text)).toEqual({ cmd: "plugin:dialog|message", args: { message: shown } });
  });

  it("logs a message box the native side refused instead of throwing it at the page", async () => {
    const page = openPage({ scripts: ["dialog.js"] });
    const logged = vi.spyOn(page.window.console, "error").mockImplementation(() => {});
    page.window.alert("Saved.");
    (await page.call.take(0)).reject(new Error("no window"));
    await vi.waitFor(() => expect(logged).toHaveBeenCalledWith("no window"));
  });

  it("answers confirm with a promise of the user's choice", async () => {
    const page = openPage({ scripts: ["dialog.js"] });
    const answer = page.window.confirm("Delete the request?");
    // A promise of the frame's own realm.
    expect(typeof (answer as PromiseLike<unknown>).then).toBe("function");
    const message = await page.call.take(0);
    expect(JSON.parse(message.text)).toEqual({
      cmd: "plugin:dialog|confirm",
      args: { message: "Delete the request?" },
    });
    message.resolve("true");
    await expect(answer).resolves.toBe(true);
  });
});

describe("the opener plug-in's page script", () => {
  // [case, link, click, address handed to the desktop or null]
  const cases: [string, { href: string; target?: string }, MouseEventInit, string | null][] = [
    [
      "a web link for a new window",
      { href: "https://example.com/a?b#c", target: "_blank" },
      {},
      "https://example.com/a?b#c",
    ],
    ["a web link clicked with Ctrl", { href: "http://example.com/" }, { ctrlKey: true }, "http://example.com/"],
    [
      "a mail link clicked with Shift",
      { href: "mailto:team@example.com" },
      { shiftKey: true },
      "mailto:team@example.com",
    ],
    ["a telephone link for a new window", { href: "tel:+100", target: "_blank" }, {}, "tel:+100"],
    ["a web link opened in place", { href: "https://example.com/" }, {}, null],
    ["a file link for a new window", { href: "file:///etc/passwd", target: "_blank" }, {}, null],
    ["a script link for a new window", { href: "javascript:void 0", target: "_blank" }, {}, null],
    ["a click with the middle button", { href: "https://example.com/", target: "_blank" }, { button: 1 }, null],
    ["a click with Alt", { href: "https://example.com/", target: "_blank" }, { altKey: true }, null],
    ["a click with Meta", { href: "https://example.com/" }, { ctrlKey: true, metaKey: true }, null],
  ];

  it.each(cases)("hands the desktop %s: %j %j -> %s", async (_label, attributes, click, opened) => {
    const page = openPage({ scripts: ["opener.js"] });
    const doc = page.window.document;
    const link = doc.createElement("a");
    link.href = attributes.href;
    if (attributes.target) link.target = attributes.target;
    // The click lands on what the link holds, as it usually does.
    const label = doc.createElement("span");
    link.append(label);
    doc.body.append(link);
    const event = new page.window.MouseEvent("click", { bubbles: true, cancelable: true, ...click });
    // Runs after the script's listener: notes whether it took the click,
    // then keeps the frame from following the link.
    let taken: boolean | undefined;
    page.window.addEventListener("click", (e) => {
      taken = e.defaultPrevented;
      e.preventDefault();
    });
    label.dispatchEvent(event);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(taken).toBe(opened !== null);
    expect(page.call.texts().map((text) => JSON.parse(text))).toEqual(
      opened ? [{ cmd: "plugin:opener|open_url", args: { url: opened } }] : [],
    );
  });

  it("leaves a click the page already handled alone", async () => {
    const page = openPage({ scripts: ["opener.js"] });
    const doc = page.window.document;
    const link = doc.createElement("a");
    link.href = "https://example.com/";
    link.target = "_blank";
    doc.body.append(link);
    link.addEventListener("click", (e) => e.preventDefault());
    link.dispatchEvent(new page.window.MouseEvent("click", { bubbles: true, cancelable: true }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(page.call.messages).toEqual([]);
  });
});

describe("a plug-in's page script", () => {
  it.each(["dialog.js", "opener.js"])("%s changes nothing where the bridge is missing", (name) => {
    const frame = document.createElement("iframe");
    document.body.append(frame);
    const win = frame.contentWindow as unknown as Window & { eval(source: string): unknown };
    const alert = win.alert;
    const confirm = win.confirm;
    const listening = vi.spyOn(win, "addEventListener");
    win.eval(script(name));
    expect([win.alert, win.confirm]).toEqual([alert, confirm]);
    expect(listening).not.toHaveBeenCalled();
    frame.remove();
  });
});
