import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { request as makeRequest } from "../../test/builders";
import { editorIn, typeInto } from "../code/testing";
import type { KeyValue, Request } from "../../store/records";
import { KeyValueEditor } from "../../shell/KeyValueEditor";
import { RequestResponsePanel, type RequestTab } from "./RequestResponsePanel";
import { WithRequest } from "./testing";

// The idle warm-up would add a hidden editor of its own to the page.
vi.mock("../code/warmUp", () => ({ warmUpCodeEditor: () => {} }));

const row = (key: string, value = "", enabled = true) => ({ key, value, enabled });

function drawPanel(initial: Request, startTab: RequestTab = "params") {
  const stored: Request[] = [];
  function Root() {
    const [activeTab, setActiveTab] = useState<RequestTab>(startTab);
    return (
      <WithRequest initial={initial} onStore={(r) => stored.push(r)}>
        {(editing) => (
          <RequestResponsePanel
            {...editing}
            activeTab={activeTab}
            setActiveTab={setActiveTab}
            response={null}
            setResponse={() => {}}
            activeResponseTab="body"
            setActiveResponseTab={() => {}}
          />
        )}
      </WithRequest>
    );
  }
  const utils = render(<Root />);
  return { ...utils, stored, last: () => stored.at(-1)! };
}

const requestTabs = () => within(screen.getAllByRole("tablist")[0]).getAllByRole("tab");
const chooseTab = (label: string) =>
  userEvent.click(within(screen.getAllByRole("tablist")[0]).getByRole("tab", { name: label }));

describe("request tabs", () => {
  it("are Parameters, Headers, Body and Scripts, the chosen one marked", async () => {
    drawPanel(makeRequest());
    expect(requestTabs().map((tab) => tab.textContent)).toEqual(["Parameters", "Headers", "Body", "Scripts"]);
    expect(screen.getByRole("tab", { name: "Parameters", selected: true })).toBeInTheDocument();
    await chooseTab("Headers");
    expect(screen.getByRole("tab", { name: "Headers", selected: true })).toBeInTheDocument();
    expect(screen.getByText("Request Headers")).toBeInTheDocument();
  });

  it.each([
    ["params", "Query Parameters", false],
    ["headers", "Request Headers", true],
  ] as const)("%s shows %s with monospaced inputs %s", (tab, heading, mono) => {
    drawPanel(makeRequest({ params: [row("p")], headers: [row("h")] }), tab);
    expect(screen.getByText(heading)).toBeInTheDocument();
    const [key] = screen.getAllByPlaceholderText("Key");
    expect(key.classList.contains("font-mono")).toBe(mono);
  });

  it("shows a request arriving from elsewhere at once, on the same tab", () => {
    const props = {
      setRequest: () => {},
      activeTab: "headers",
      setActiveTab: () => {},
      updateKeyValuePair: () => {},
      addKeyValuePair: () => {},
      removeKeyValuePair: () => {},
      response: null,
      setResponse: () => {},
      activeResponseTab: "body",
      setActiveResponseTab: () => {},
    };
    const { rerender } = render(<RequestResponsePanel {...props} request={makeRequest({ headers: [row("A")] })} />);
    rerender(<RequestResponsePanel {...props} request={makeRequest({ headers: [row("B"), row("C")] })} />);
    expect(screen.getByRole("tab", { name: "Headers", selected: true })).toBeInTheDocument();
    expect(screen.getAllByPlaceholderText("Key").map((input) => (input as HTMLInputElement).value)).toEqual(["B", "C"]);
  });

  it("show a tab that cannot be drawn as a failure in its place, and the other tabs go on working", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    drawPanel(makeRequest({ headers: "boom" as unknown as KeyValue[], params: [row("p")] }), "headers");
    expect(screen.getByRole("alert")).toHaveTextContent("This tab could not be shown.");
    expect(screen.getByRole("button", { name: "Try again" })).toBeInTheDocument();
    // The answer below is still drawn.
    expect(screen.getByText("No response yet")).toBeInTheDocument();
    await chooseTab("Parameters");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Query Parameters")).toBeInTheDocument();
  });
});

describe("KeyValueEditor", () => {
  function drawRows(items: KeyValue[]) {
    const handlers = { onUpdate: vi.fn(), onAdd: vi.fn(), onRemove: vi.fn() };
    render(<KeyValueEditor items={items} label="Rows" {...handlers} />);
    return handlers;
  }

  it("reports each change by position and field, without changing the list", async () => {
    const items = [row("a", "1"), row("b", "2", false)];
    const { onUpdate, onRemove } = drawRows(items);
    fireEvent.change(screen.getAllByPlaceholderText("Key")[1], { target: { value: "bb" } });
    fireEvent.change(screen.getAllByPlaceholderText("Value")[0], { target: { value: "" } });
    await userEvent.click(screen.getAllByRole("checkbox")[1]);
    await userEvent.click(screen.getAllByRole("checkbox")[0]);
    await userEvent.click(screen.getAllByRole("button", { name: "Remove" })[1]);
    expect(onUpdate.mock.calls).toEqual([
      [1, "key", "bb"],
      [0, "value", ""],
      [1, "enabled", true],
      [0, "enabled", false],
    ]);
    expect(onRemove).toHaveBeenCalledWith(1);
    expect(items).toEqual([row("a", "1"), row("b", "2", false)]);
  });

  it("shows the rows' state to assistive technology", () => {
    drawRows([row("a"), row("b", "", false)]);
    expect(screen.getAllByRole("checkbox").map((box) => box.getAttribute("aria-checked"))).toEqual(["true", "false"]);
  });

  it("shows a row without a true enabled as off, and a click turns it on", async () => {
    const { onUpdate } = drawRows([
      { key: "bare", value: "" },
      { key: "text", value: "", enabled: "true" },
    ]);
    expect(screen.getAllByRole("checkbox").map((box) => box.getAttribute("aria-checked"))).toEqual(["false", "false"]);
    await userEvent.click(screen.getAllByRole("checkbox")[0]);
    expect(onUpdate.mock.calls).toEqual([[0, "enabled", true]]);
  });

  it("shows an empty list as a line of its own and adds on Add Entry", async () => {
    const { onAdd } = drawRows([]);
    expect(screen.getByText("No entries defined")).toBeInTheDocument();
    expect(screen.queryByPlaceholderText("Key")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /add entry/i }));
    expect(onAdd).toHaveBeenCalledTimes(1);
  });

  it("through the root's operations: removing the only row leaves one blank row, Add Entry fills an empty list", async () => {
    const { last } = drawPanel(makeRequest({ params: [row("only", "1")], headers: [] }));
    await userEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(last().params).toEqual([row("")]);
    expect(screen.getByPlaceholderText("Key")).toHaveValue("");
    await chooseTab("Headers");
    expect(screen.getByText("No entries defined")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /add entry/i }));
    expect(last().headers).toEqual([row("")]);
  });
});

describe("body tab", () => {
  const bodyTypeButton = (label: string) => screen.getByRole("radio", { name: label });

  it("offers the four types, the current one chosen", () => {
    drawPanel(makeRequest({ bodyType: "url-encoded" }), "body");
    expect(screen.getAllByRole("radio").map((radio) => radio.textContent)).toEqual([
      "None",
      "JSON",
      "Form Data",
      "x-www-form-urlencoded",
    ]);
    expect(bodyTypeButton("x-www-form-urlencoded")).toHaveAttribute("aria-checked", "true");
    expect(screen.getByText("URL Encoded Pairs")).toBeInTheDocument();
  });

  it("keeps each type's data across switches and changes only the body type", async () => {
    const initial = makeRequest({
      method: "POST",
      id: "r1",
      body: '{"a": 1}',
      formData: [row("f", "1")],
      urlEncoded: [row("u", "2")],
    });
    const { container, last } = drawPanel(initial, "body");
    await userEvent.click(bodyTypeButton("None"));
    expect(last()).toEqual({ ...initial, bodyType: "none" });
    expect(screen.getByText("No Body Selected")).toBeInTheDocument();

    await userEvent.click(bodyTypeButton("Form Data"));
    expect(screen.getByText("Form Data", { selector: "h3" })).toBeInTheDocument();
    expect(screen.getByPlaceholderText("Key")).toHaveValue("f");
    expect(screen.getByPlaceholderText("Key")).not.toHaveClass("font-mono");

    await userEvent.click(bodyTypeButton("x-www-form-urlencoded"));
    expect(screen.getByPlaceholderText("Key")).toHaveValue("u");
    expect(screen.getByPlaceholderText("Key")).toHaveClass("font-mono");

    await userEvent.click(bodyTypeButton("JSON"));
    expect(editorIn(container).state.doc.toString()).toBe('{"a": 1}');
    expect(last()).toEqual({ ...initial, bodyType: "json" });
  });

  it("stores every edit of the JSON body, the empty text when emptied", () => {
    const { container, last } = drawPanel(makeRequest({ bodyType: "json", body: "{}" }), "body");
    typeInto(editorIn(container), '{"b": 2}');
    expect(last().body).toBe('{"b": 2}');
    typeInto(editorIn(container), "");
    expect(last().body).toBe("");
  });

  it.each([
    ["GET", true],
    ["get", false],
    ["POST", false],
  ])("shows the GET notice for %s: %s", (method, shown) => {
    drawPanel(makeRequest({ method }), "body");
    expect(screen.queryByText("Note: Body is usually ignored for GET") !== null).toBe(shown);
  });

  it("shows an unknown body type as no body", () => {
    drawPanel(makeRequest({ bodyType: "xml" }), "body");
    expect(screen.getByText("No Body Selected")).toBeInTheDocument();
    expect(screen.getAllByRole("radio").filter((radio) => radio.getAttribute("aria-checked") === "true")).toEqual([]);
  });
});

describe("scripts tab", () => {
  it.each([
    [0, "preRequestScript"],
    [1, "postResponseScript"],
  ] as const)("editor %i stores its text in %s, the empty text when emptied", (index, field) => {
    const initial = makeRequest();
    const { container, last } = drawPanel(initial, "scripts");
    expect(screen.getByText("Pre-request Script")).toBeInTheDocument();
    expect(screen.getByText("Post-response Script")).toBeInTheDocument();
    expect(editorIn(container, index).state.doc.toString()).toBe(initial[field]);
    typeInto(editorIn(container, index), "");
    expect(last()).toEqual({ ...initial, [field]: "" });
  });
});
