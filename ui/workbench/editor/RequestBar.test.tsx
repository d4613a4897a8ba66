import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { envMap, request as makeRequest } from "../../test/builders";
import type { Request } from "../../store/records";
import { getMethodClass, methodTextClass } from "./methods";
import { RequestBar, type RequestBarProps } from "./RequestBar";
import { setPageWidth } from "./testing";

function drawBar(fields: Partial<Request> = {}, props: Partial<RequestBarProps> = {}) {
  const handlers = {
    setRequest: vi.fn(),
    handleSend: vi.fn(),
    onImportCurl: vi.fn(),
    setActiveEnv: vi.fn(),
    onSelectProject: vi.fn(),
    onCreateProject: vi.fn(),
    onDeleteProject: vi.fn(),
  };
  const all: RequestBarProps = {
    projects: [{ id: "p1", name: "Main", collections: [] }],
    activeProjectId: "p1",
    environments: envMap({ "No Environment": {}, Staging: { host: "x" } }),
    activeEnv: "No Environment",
    request: makeRequest({ url: "https://api.test/items", ...fields }),
    loading: false,
    methodCasing: "upper",
    ...handlers,
    ...props,
  };
  const utils = render(<RequestBar {...all} />);
  const update = (next: Partial<RequestBarProps>) => utils.rerender(<RequestBar {...all} {...next} />);
  return { ...utils, ...handlers, update };
}

const sendButton = () => screen.getByTestId("send-button");
const methodButton = () =>
  screen.getByRole("button", { expanded: false, name: /^(get|post|put|patch|delete|options)/i });

// The default width of the test window.
afterEach(() => Object.defineProperty(window, "innerWidth", { value: 1024, configurable: true }));

describe("Send button", () => {
  it.each([
    [1200, false, "GET", "Send Request"],
    [1024, false, "POST", "Send Request"],
    [1024, false, "DELETE", "Delete Resources"],
    [1024, true, "GET", "Sending..."],
    [900, false, "GET", "Send"],
    [768, false, "DELETE", "Delete"],
    [900, true, "DELETE", "..."],
    [700, true, "GET", "..."],
  ])("at %i pixels, loading %s, %s reads %j", (width, loading, method, label) => {
    setPageWidth(width);
    drawBar({ method }, { loading });
    expect(sendButton()).toHaveTextContent(new RegExp(`^${label.replace(/\./g, "\\.")}$`));
  });

  it.each(["GET", "DELETE"])("has no text under 768 pixels for %s", (method) => {
    setPageWidth(767);
    drawBar({ method });
    expect(sendButton()).toHaveTextContent(/^$/);
  });

  it("follows the width as the window is resized", () => {
    drawBar();
    expect(sendButton()).toHaveTextContent("Send Request");
    act(() => setPageWidth(800));
    expect(sendButton()).toHaveTextContent(/^Send$/);
  });

  it("sends on click, and ignores clicks while a send runs", async () => {
    const { handleSend, update } = drawBar();
    await userEvent.click(sendButton());
    expect(handleSend).toHaveBeenCalledTimes(1);
    update({ loading: true });
    expect(sendButton()).toBeDisabled();
    fireEvent.click(sendButton());
    expect(handleSend).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["DELETE", "bg-destructive"],
    ["delete", "bg-primary"],
    ["POST", "bg-primary"],
  ])("is drawn for %s with %s", (method, colour) => {
    drawBar({ method });
    expect(sendButton()).toHaveClass(colour);
  });
});

describe("access badge", () => {
  it.each([
    ["GET", "Read"],
    ["DELETE", "Danger"],
    ["POST", "Write"],
    ["PATCH", "Write"],
    ["OPTIONS", "Write"],
    ["get", "Write"],
  ])("reads for %s %s", (method, level) => {
    drawBar({ method });
    expect(screen.getByTestId("access-badge")).toHaveTextContent(level);
  });
});

describe("method select", () => {
  it("lists the methods in the chosen casing and stores the choice in capitals", async () => {
    const { setRequest } = drawBar({ method: "GET", id: "r1", name: "Saved" }, { methodCasing: "lower" });
    expect(methodButton()).toHaveTextContent("get");
    await userEvent.click(methodButton());
    const list = screen.getByRole("listbox");
    expect(
      within(list)
        .getAllByRole("option")
        .map((option) => option.textContent),
    ).toEqual(["get", "post", "put", "patch", "delete"]);
    await userEvent.click(within(list).getByText("post"));
    expect(setRequest).toHaveBeenCalledWith(expect.objectContaining({ method: "POST", id: "r1", name: "Saved" }));
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
  });

  it.each([
    ["OPTIONS", "OPTIONS"],
    ["get", "GET"],
  ])("shows %s in the foreground colour with no entry highlighted", async (method, shown) => {
    drawBar({ method });
    expect(methodButton()).toHaveTextContent(shown);
    expect(methodButton()).toHaveClass("text-foreground");
    await userEvent.click(methodButton());
    expect(screen.getAllByRole("option").filter((option) => option.getAttribute("aria-selected") === "true")).toEqual(
      [],
    );
  });

  it("highlights the current method and colours each entry", async () => {
    drawBar({ method: "PUT" });
    expect(methodButton()).toHaveClass("text-[#60A5FA]");
    await userEvent.click(methodButton());
    const selected = screen.getAllByRole("option").filter((option) => option.getAttribute("aria-selected") === "true");
    expect(selected.map((option) => option.textContent)).toEqual(["PUT"]);
  });

  it("closes on a press outside and on a second press of its button", async () => {
    drawBar();
    await userEvent.click(methodButton());
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    await userEvent.click(methodButton());
    await userEvent.click(screen.getByRole("button", { expanded: true, name: /^get/i }));
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
  });
});

describe("getMethodClass", () => {
  it.each([
    ["GET", "text-[#34D399] bg-[#10B981]/10"],
    ["get", "text-[#34D399] bg-[#10B981]/10"],
    ["Post", "text-[#FB923C] bg-[#F97316]/10"],
    ["PUT", "text-[#60A5FA] bg-[#3B82F6]/10"],
    ["patch", "text-[#C084FC] bg-[#A855F7]/10"],
    ["DELETE", "text-[#F87171] bg-[#EF4444]/10"],
    ["OPTIONS", "text-muted-foreground bg-muted/10"],
    ["constructor", "text-muted-foreground bg-muted/10"],
  ])("styles %s as %s", (method, style) => {
    expect(getMethodClass(method)).toBe(style);
  });

  it("is stricter in the method select, which knows only the exact names", () => {
    expect(methodTextClass("get")).toBe("text-foreground");
    expect(methodTextClass("toString")).toBe("text-foreground");
  });
});

describe("URL field and cURL buttons", () => {
  it("stores every change of the URL in a copy of the request", () => {
    const { setRequest } = drawBar({ url: "", id: "r1" });
    fireEvent.change(screen.getByPlaceholderText("URL..."), { target: { value: "{{host}}/a b" } });
    expect(setRequest).toHaveBeenCalledWith(expect.objectContaining({ url: "{{host}}/a b", id: "r1", method: "GET" }));
  });

  it("shows a saved request that has no method or URL, without the previous request's text", () => {
    const { update, container } = drawBar({ method: "POST", url: "https://api.test/old" });
    const saved = makeRequest({ id: "r1" }) as Partial<Request>;
    delete saved.method;
    delete saved.url;
    update({ request: saved as Request });
    expect(screen.getByPlaceholderText("URL...")).toHaveValue("");
    expect(container.querySelector('[aria-haspopup="listbox"]')).toHaveTextContent(/^$/);
    expect(screen.getByTestId("access-badge")).toHaveTextContent("Write");
  });

  it("sends nothing on Enter", async () => {
    const { handleSend } = drawBar();
    await userEvent.type(screen.getByPlaceholderText("URL..."), "{Enter}");
    expect(handleSend).not.toHaveBeenCalled();
  });

  it("copies the request as cURL and then alerts, even without a clipboard", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    const writeText = vi.fn(() => Promise.reject(new Error("denied")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    drawBar({
      method: "GET",
      url: "https://api.test/{{id}}",
      headers: [{ key: "Accept", value: "*/*", enabled: true }],
    });
    await userEvent.click(screen.getByTitle("Copy as cURL"));
    expect(writeText).toHaveBeenCalledWith(
      "curl --location 'https://api.test/{{id}}' \\\n--request GET \\\n--header 'Accept: */*'",
    );
    expect(alert).toHaveBeenCalledWith("cURL copied to clipboard!");

    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
    await userEvent.click(screen.getByTitle("Copy as cURL"));
    expect(alert).toHaveBeenCalledTimes(2);
    alert.mockRestore();
  });

  it("hands Import cURL to its handler", async () => {
    const { onImportCurl, setRequest } = drawBar();
    await userEvent.click(screen.getByTitle("Import cURL"));
    expect(onImportCurl).toHaveBeenCalledTimes(1);
    expect(setRequest).not.toHaveBeenCalled();
  });
});

it("offers the project's environment names in their order", async () => {
  const names = ["No Environment", "Staging", "2", "10", "Dev"];
  const { setActiveEnv } = drawBar({}, { environments: new Map(names.map((name) => [name, new Map()])) });
  await userEvent.click(screen.getByRole("button", { name: /env/i }));
  expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(names);
  await userEvent.click(screen.getByText("Dev"));
  expect(setActiveEnv).toHaveBeenCalledWith("Dev");
});
