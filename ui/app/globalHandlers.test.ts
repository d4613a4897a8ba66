import { fireEvent } from "@testing-library/react";
import { installGlobalHandlers } from "./globalHandlers";

let remove: () => void;
let open: ReturnType<typeof vi.fn<(url: string) => Promise<void>>>;

beforeEach(() => {
  open = vi.fn(async () => {});
  remove = installGlobalHandlers(window, open);
});
afterEach(() => {
  remove();
  document.body.innerHTML = "";
});

function place(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.getElementById("target")!;
}

describe("openExternalLink", () => {
  it.each([
    ["a link opening a new window", '<a id="target" href="https://example.test/a" target="_blank">a</a>', {}],
    ["a Ctrl click on a plain link", '<a id="target" href="http://example.test/b">b</a>', { ctrlKey: true }],
    ["a plain click on a plain link", '<a id="target" href="https://example.test/c">c</a>', {}],
    [
      "an icon deep inside a link",
      '<a href="https://example.test/d"><span><svg><path id="target"/></svg></span></a>',
      {},
    ],
  ])("hands %s to the system and keeps the page where it is", (_label, html, modifiers) => {
    const target = place(html);
    const link = target.closest("a")!;
    expect(fireEvent.click(target, modifiers)).toBe(false);
    expect(open).toHaveBeenCalledExactlyOnceWith(link.href);
  });

  it.each([
    ["a mail link", '<a id="target" href="mailto:me@example.test">mail</a>'],
    ["a link without an address", '<a id="target">none</a>'],
    ["a button outside any link", '<button id="target">b</button>'],
  ])("leaves %s to the engine", (_label, html) => {
    expect(fireEvent.click(place(html))).toBe(true);
    expect(open).not.toHaveBeenCalled();
  });

  it("does not open a link a second time when an earlier handler already took the click", () => {
    const target = place('<a id="target" href="https://example.test/e" target="_blank">e</a>');
    target.addEventListener("click", (event) => event.preventDefault());
    fireEvent.click(target);
    expect(open).not.toHaveBeenCalled();
  });

  it("keeps the page's navigation cancelled when the system cannot open the address", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    open.mockRejectedValueOnce("Not allowed to open url");
    expect(fireEvent.click(place('<a id="target" href="https://example.test/f">f</a>'))).toBe(false);
    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    error.mockRestore();
  });
});

describe("swallowBackspace", () => {
  it.each([
    ["an input", '<input id="target" />'],
    ["a text area", '<textarea id="target"></textarea>'],
    ["editable content", '<div id="target" contenteditable="true">x</div>'],
    ["a line inside editable content", '<div contenteditable=""><p id="target">x</p></div>'],
  ])("lets Backspace edit %s", (_label, html) => {
    expect(fireEvent.keyDown(place(html), { key: "Backspace" })).toBe(true);
  });

  it.each([
    ["a button", '<button id="target">b</button>'],
    ["the page itself", '<div id="target"></div>'],
    [
      "a part marked not editable inside editable content",
      '<div contenteditable="true"><span id="target" contenteditable="false">x</span></div>',
    ],
  ])("swallows Backspace on %s", (_label, html) => {
    expect(fireEvent.keyDown(place(html), { key: "Backspace" })).toBe(false);
  });

  it("leaves other keys alone", () => {
    expect(fireEvent.keyDown(place('<button id="target">b</button>'), { key: "Delete" })).toBe(true);
  });
});

it("removes both handlers again", () => {
  remove();
  const link = place('<a id="target" href="https://example.test/g">g</a>');
  expect(fireEvent.click(link)).toBe(true);
  expect(fireEvent.keyDown(document.body, { key: "Backspace" })).toBe(true);
  expect(open).not.toHaveBeenCalled();
  remove = () => {};
});
