import { language } from "@codemirror/language";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { editorIn } from "../code/testing";
import { LongText } from "../../store/longText";
import { measureBoxesAs } from "../layout/testing";
import type { ShownResponse } from "../types";
import { PREVIEW_ASKS_FROM_LENGTH } from "./previewGate";
import { ResponsePane, type ResponseTab } from "./ResponsePane";

// The idle warm-up would add a hidden editor of its own to the page.
vi.mock("../code/warmUp", () => ({ warmUpCodeEditor: () => {} }));

function answer(fields: Record<string, unknown> = {}): ShownResponse {
  return { status: 200, body: "", headers: {}, time: "12ms", size: "0.10 KB", ...fields } as ShownResponse;
}

function drawPane(response: unknown, startTab: ResponseTab = "body") {
  const setResponse = vi.fn();
  const tabs: string[] = [];
  let show: (next: unknown) => void = () => {};
  function Root() {
    const [tab, setTab] = useState<ResponseTab>(startTab);
    const [shown, setShown] = useState(response);
    show = (next) => act(() => setShown(next));
    return (
      <ResponsePane
        response={shown as ShownResponse | null}
        setResponse={(next) => {
          setResponse(next);
          setShown(next);
        }}
        activeResponseTab={tab}
        setActiveResponseTab={(next) => {
          tabs.push(next);
          setTab(next);
        }}
      />
    );
  }
  const utils = render(<Root />);
  return { ...utils, setResponse, tabs, show: (next: unknown) => show(next) };
}

const tabLabels = () =>
  within(screen.getByRole("tablist"))
    .getAllByRole("tab")
    .map((tab) => tab.textContent);
const selectedTabs = () => within(screen.getByRole("tablist")).queryAllByRole("tab", { selected: true });
const bodyEditor = (container: HTMLElement) => editorIn(container);

describe("status chip", () => {
  it.each([
    [200, "200 OK", "primary"],
    [302, "302 OK", "primary"],
    [399, "399 OK", "primary"],
    [400, "400 Error", "destructive"],
    [404, "404 Error", "destructive"],
    [500, "500 Error", "destructive"],
    ["201", "201 OK", "primary"],
    [null, "Error", "destructive"],
  ])("reads for status %j %j, tinted %s", (status, text, tone) => {
    drawPane(answer({ status }));
    const chip = screen.getByTestId("status-chip");
    expect(chip.textContent?.trim()).toBe(text);
    expect(chip).toHaveAttribute("data-tone", tone);
  });

  it("shows the failure response as 500 Error, 0ms and 0 KB", () => {
    drawPane({ error: "Invalid method", status: 500, body: "Invalid method", time: "0ms", size: "0 KB", headers: {} });
    expect(screen.getByTestId("status-chip")).toHaveTextContent("500 Error");
    expect(screen.getByTestId("response-time")).toHaveTextContent("Time 0ms");
    expect(screen.getByTestId("response-size")).toHaveTextContent("Size 0 KB");
    expect(tabLabels()).toEqual(["Response Body", "Headers"]);
  });
});

describe("tabs and modes by content type", () => {
  it.each([
    [{ "Content-Type": "text/html; charset=utf-8" }, true, "html"],
    [{ "content-type": "application/xhtml+xml" }, true, null],
    [{ "CONTENT-TYPE": "Application/JSON; charset=utf-8" }, false, "json"],
    [{ "content-type": "text/plain" }, false, null],
    [{}, false, null],
    [{ "content-type": "application/json", "Content-Type": "text/html" }, true, "json"],
  ])("headers %j: Preview offered %s, body mode %s", (headers, preview, mode) => {
    const { container } = drawPane(answer({ headers, body: "<p>hi</p>" }));
    expect(tabLabels()).toEqual(preview ? ["Response Body", "Preview", "Headers"] : ["Response Body", "Headers"]);
    expect(bodyEditor(container).state.facet(language)?.name ?? null).toBe(mode);
    expect(bodyEditor(container).state.readOnly).toBe(true);
  });

  it("previews HTML in a frame that runs scripts in an origin of its own", async () => {
    const html = "<script>parent.document.title = 'x'</script><p>hi</p>";
    drawPane(answer({ headers: { "content-type": "text/html" }, body: html }));
    await userEvent.click(screen.getByRole("tab", { name: "Preview" }));
    const frame = screen.getByTitle("HTML Preview");
    expect(frame.tagName).toBe("IFRAME");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
    expect(frame.getAttribute("srcdoc")).toBe(html);
  });

  it("keeps the preview of a following answer that is not HTML until another view is chosen", async () => {
    const { show, tabs } = drawPane(answer({ headers: { "content-type": "text/html" }, body: "<b>1</b>" }), "preview");
    show(answer({ headers: { "content-type": "application/json" }, body: '{"a":1}' }));
    expect(tabLabels()).toEqual(["Response Body", "Headers"]);
    expect(selectedTabs()).toEqual([]);
    expect(screen.getByTitle("HTML Preview").getAttribute("srcdoc")).toBe('{"a":1}');
    await userEvent.click(screen.getByRole("tab", { name: "Headers" }));
    expect(tabs).toEqual(["headers"]);
    expect(screen.queryByTitle("HTML Preview")).not.toBeInTheDocument();
  });
});

describe("a very large preview", () => {
  const html = (length: number, fill = "x") => `<p>${fill.repeat(length - 7)}</p>`;
  const htmlAnswer = (body: string) => answer({ headers: { "content-type": "text/html" }, body });
  const frame = () => screen.queryByTitle("HTML Preview");
  const showButton = () => screen.queryByRole("button", { name: /^Show preview/ });

  it.each([
    ["just under the limit", PREVIEW_ASKS_FROM_LENGTH - 1, null],
    ["at the limit", PREVIEW_ASKS_FROM_LENGTH, "Show preview (128 KB)"],
    ["of letters of two bytes", PREVIEW_ASKS_FROM_LENGTH, "Show preview (256 KB)", "é"],
  ])("a body %s asks first: %j", (_name, length, label, fill = "x") => {
    drawPane(htmlAnswer(html(length, fill)), "preview");
    expect(showButton()?.textContent ?? null).toBe(label);
    expect(frame() === null).toBe(label !== null);
  });

  it("draws the frame once asked, and asks again for a new answer or when the view is shown again", async () => {
    const first = html(PREVIEW_ASKS_FROM_LENGTH, "a");
    const { show } = drawPane(htmlAnswer(first), "preview");
    await userEvent.click(showButton()!);
    expect(frame()?.getAttribute("srcdoc")).toBe(first);
    expect(frame()?.getAttribute("sandbox")).toBe("allow-scripts");

    show(htmlAnswer(html(PREVIEW_ASKS_FROM_LENGTH, "b")));
    expect(frame()).toBeNull();
    await userEvent.click(showButton()!);
    await userEvent.click(screen.getByRole("tab", { name: "Headers" }));
    await userEvent.click(screen.getByRole("tab", { name: "Preview" }));
    expect(frame()).toBeNull();
    expect(showButton()).toBeInTheDocument();
  });
});

describe("headers view", () => {
  it("lists every header in the map's order", () => {
    drawPane(answer({ headers: { "x-b": "2", "content-type": "text/plain", "x-a": "a,b" } }), "headers");
    const rows = screen.getAllByRole("row").map((row) =>
      within(row)
        .getAllByRole("cell")
        .map((cell) => cell.textContent),
    );
    expect(rows).toEqual([
      ["x-b", "2"],
      ["content-type", "text/plain"],
      ["x-a", "a,b"],
    ]);
  });

  it.each([
    ["no headers", undefined],
    ["a list", ["a", "b"]],
    ["a text", "content-type: text/html"],
    ["null", null],
  ])("shows an empty table for %s", (_name, headers) => {
    drawPane(answer({ headers }), "headers");
    expect(screen.queryAllByRole("row")).toEqual([]);
    expect(tabLabels()).toEqual(["Response Body", "Headers"]);
  });
});

describe("actions", () => {
  it("copies the body as the pane holds it", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    drawPane(answer({ body: '{\n  "a": 1\n}' }));
    await userEvent.click(screen.getByRole("button", { name: /copy body/i }));
    expect(writeText).toHaveBeenCalledWith('{\n  "a": 1\n}');
  });

  it("Clear Console leaves no answer and keeps the chosen view", async () => {
    const { setResponse, tabs } = drawPane(answer(), "headers");
    await userEvent.click(screen.getByRole("button", { name: /clear console/i }));
    expect(setResponse).toHaveBeenCalledWith(null);
    expect(screen.getByText("No response yet")).toBeInTheDocument();
    expect(screen.queryByTestId("status-chip")).not.toBeInTheDocument();
    expect(screen.queryByTestId("response-time")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /copy body|clear console/i })).not.toBeInTheDocument();
    expect(screen.getByRole("tab", { name: "Headers", selected: true })).toBeInTheDocument();
    expect(tabs).toEqual([]);
  });
});

describe("body view", () => {
  it.each([
    ["an empty body", "", ""],
    ["a number", 42, "42"],
    ["null", null, ""],
    ["an object", { a: 1 }, '{\n  "a": 1\n}'],
  ])("shows %s in the editor as text", (_name, body, text) => {
    const { container } = drawPane(answer({ body }));
    expect(bodyEditor(container).state.doc.toString()).toBe(text);
  });

  it.each([
    ["a response that is no record", "oops"],
    ["a list", [1, 2]],
  ])("treats %s as no answer", (_name, response) => {
    drawPane(response);
    expect(screen.getByText("No response yet")).toBeInTheDocument();
  });

  it("survives fields of odd types", () => {
    drawPane({ status: { code: 200 }, body: 7, headers: { a: 1, b: null }, time: 14, size: null });
    expect(screen.getByTestId("status-chip")).toHaveTextContent("Error");
    expect(screen.getByTestId("response-time")).toHaveTextContent("Time 14");
  });
});

describe("promotional card", () => {
  const promotional = {
    message: "Fast",
    latency: "14ms",
    region: "fra1",
    info: "Deployed",
    technologies: ["React", "Edge"],
    marketing: true,
  };

  it("shows a body whose marketing is true as the card", async () => {
    const { tabs } = drawPane(answer({ body: JSON.stringify(promotional, null, 2) }));
    expect(screen.getByText("Project Optimized")).toBeInTheDocument();
    expect(screen.getByText('"Fast"')).toBeInTheDocument();
    expect(screen.getByText("14ms")).toBeInTheDocument();
    expect(screen.getByText("fra1")).toBeInTheDocument();
    expect(screen.getByText("Deployed")).toBeInTheDocument();
    expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(["React", "Edge"]);
    expect(screen.getByText("100%")).toBeInTheDocument();
    expect(screen.getByText("0.02%")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /view protocol headers/i }));
    expect(tabs).toEqual(["headers"]);
  });

  it("shows the card with empty values when only marketing and technologies are given", () => {
    drawPane(answer({ body: '{"marketing": true, "technologies": []}' }));
    expect(screen.getByText("Project Optimized")).toBeInTheDocument();
    expect(screen.getByText('""')).toBeInTheDocument();
    expect(screen.queryAllByRole("listitem")).toEqual([]);
  });

  it("shows values that are no text without failing", () => {
    drawPane(
      answer({ body: '{"marketing": 1, "technologies": [null, 3, {"a": 1}], "message": {"x": [1]}, "region": 5}' }),
    );
    expect(screen.getByText('"{"x":[1]}"')).toBeInTheDocument();
    expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(["", "3", '{"a":1}']);
    expect(screen.getByText("5")).toBeInTheDocument();
  });

  it.each([
    ["marketing false", '{"marketing": false, "technologies": []}'],
    ["marketing 0", '{"marketing": 0, "technologies": []}'],
    ["marketing empty", '{"marketing": "", "technologies": []}'],
    ["marketing null", '{"marketing": null, "technologies": []}'],
    ["no marketing", '{"technologies": []}'],
    ["technologies no list", '{"marketing": true, "technologies": "React"}'],
    ["the JSON value null", "null"],
    ["a list", '[{"marketing": true, "technologies": []}]'],
    ["a number", "5"],
    ["no JSON", "{marketing: true"],
  ])("shows the body as text for %s", (_name, body) => {
    const { container } = drawPane(answer({ body }));
    expect(screen.queryByText("Project Optimized")).not.toBeInTheDocument();
    expect(bodyEditor(container).state.doc.toString()).toBe(body);
  });

  it.each([
    ["text", '{"marketing": "yes", "technologies": []}'],
    ["an object", '{"marketing": {}, "technologies": []}'],
    ["a list", '{"marketing": [], "technologies": []}'],
  ])("counts marketing as true when it is %s", (_name, body) => {
    drawPane(answer({ body }));
    expect(screen.getByText("Project Optimized")).toBeInTheDocument();
  });
});

describe("height drag", () => {
  const pane = () => screen.getByRole("region", { name: "Response" });

  beforeEach(() => Object.defineProperty(window, "innerHeight", { value: 800, configurable: true }));

  it("starts at 320 pixels and follows the pointer while the button is held", () => {
    drawPane(null);
    expect(pane()).toHaveStyle({ height: "320px" });
    fireEvent.mouseDown(screen.getByTestId("pane-drag-handle"));
    expect(document.body.style.cursor).toBe("row-resize");
    fireEvent.mouseMove(window, { clientY: 368 });
    expect(pane()).toHaveStyle({ height: "400px" });
    fireEvent.mouseUp(window);
    expect(document.body.style.cursor).toBe("");
    fireEvent.mouseMove(window, { clientY: 100 });
    expect(pane()).toHaveStyle({ height: "400px" });
  });

  it("removes its window listeners when the pane goes while a drag runs", () => {
    const { unmount } = drawPane(null);
    fireEvent.mouseDown(screen.getByTestId("pane-drag-handle"));
    const removed = vi.spyOn(window, "removeEventListener");
    unmount();
    expect(removed.mock.calls.map(([type]) => type).sort()).toEqual(["mousemove", "mouseup"]);
    expect(document.body.style.cursor).toBe("");
    removed.mockRestore();
  });
});

describe("large bodies", () => {
  // The answers' texts that were parsed: the test runner parses texts of its
  // own (source maps) while a test waits.
  const parsedBodies = (parse: { mock: { calls: unknown[][] } }) =>
    parse.mock.calls.filter(([text]) => typeof text === "string" && /"(items|marketing)"/.test(text));
  const padding = "x".repeat(600 * 1024);

  it("shows a large promotional body as the card once it is read", async () => {
    drawPane(answer({ body: `{"marketing": true, "technologies": ["A"], "pad": "${padding}"}` }));
    expect(await screen.findByText("Project Optimized")).toBeInTheDocument();
  });

  it("reads a large body in pieces for the card after drawing it, and only one that names it", async () => {
    const promotional = [`{"marketing": true, "technologies": ["A"],\n`, `"pad": "${padding}"}`];
    drawPane(answer({ body: LongText.ofPieces(promotional) }));
    expect(screen.queryByText("Project Optimized")).not.toBeInTheDocument();
    expect(await screen.findByText("Project Optimized")).toBeInTheDocument();

    const parse = vi.spyOn(JSON, "parse");
    const plain = [`{"items": [1, 2],\n`, `"pad": "${padding}"}`];
    const { container } = drawPane(answer({ body: LongText.ofPieces(plain) }));
    await vi.waitFor(() => expect(bodyEditor(container).state.doc.length).toBe(plain.join("").length), {
      timeout: 30_000,
    });
    expect(parsedBodies(parse)).toEqual([]);
    parse.mockRestore();
  });

  it("shows a large list in the editor without reading it for the card", () => {
    const parse = vi.spyOn(JSON, "parse");
    const body = `[${'{"marketing": true, "technologies": []},'.repeat(20_000)}1]`;
    const { container } = drawPane(answer({ body, headers: { "content-type": "application/json" } }));
    expect(bodyEditor(container).state.doc.length).toBeGreaterThan(0);
    expect(parsedBodies(parse)).toEqual([]);
    parse.mockRestore();
  });
});

describe("a narrow pane", () => {
  let restore = () => {};
  afterEach(() => restore());

  it("keeps both actions as named icons and leaves the chip, time and size out", async () => {
    restore = measureBoxesAs(336);
    const { setResponse } = drawPane(answer({ headers: { "content-type": "text/html" } }));
    expect(tabLabels()).toEqual(["Response Body", "Preview", "Headers"]);
    expect(screen.queryByTestId("status-chip")).not.toBeInTheDocument();
    expect(screen.queryByTestId("response-time")).not.toBeInTheDocument();
    const copy = screen.getByRole("button", { name: "Copy Body" });
    expect(copy).toHaveAttribute("title", "Copy Body");
    expect(copy).toHaveTextContent(/^$/);
    await userEvent.click(screen.getByRole("button", { name: "Clear Console" }));
    expect(setResponse).toHaveBeenCalledWith(null);
  });

  it("writes the actions out again once there is room", () => {
    restore = measureBoxesAs(1140);
    drawPane(answer());
    expect(screen.getByRole("button", { name: "Copy Body" })).toHaveTextContent("Copy Body");
    expect(screen.getByRole("button", { name: "Copy Body" })).not.toHaveAttribute("title");
    expect(screen.getByTestId("response-time")).toHaveTextContent("Time 12ms");
  });
});
