// The settings screen inside the whole page: what it shows at a first start,
// what its choices store, and what the rest of the page makes of them.
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import App from "../App";
import { STORAGE_KEYS } from "../store/storage";
import { flushStoredState } from "../test/flushStorage";
import { ToastProvider } from "../shell/ToastProvider";
// Gives jsdom's text ranges the box methods the code editor calls.
import "../workbench/code/testing";
import { loadDeferredViews } from "./deferredViews";

// The page loads the workspace and the settings screen once its first screen
// is painted; here they are there from the start.
beforeAll(loadDeferredViews);

function start() {
  const view = render(
    <ToastProvider>
      <App />
    </ToastProvider>,
  );
  return { ...view, user: userEvent.setup({ delay: null }) };
}

type User = ReturnType<typeof userEvent.setup>;

const settings = () => screen.getByRole("region", { name: "Settings" });
const inSection = (title: string) => within(within(settings()).getByRole("region", { name: title }));
const markedIn = (title: string) =>
  inSection(title)
    .getAllByRole("button", { pressed: true })
    .map((button) => button.textContent);
const activeEntries = () =>
  within(screen.getByRole("group", { name: "Settings sections" }))
    .getAllByRole("button", { current: true })
    .map((entry) => entry.textContent);
const keys = () =>
  inSection("Default Headers")
    .getAllByPlaceholderText("Key")
    .map((input) => (input as HTMLInputElement).value);
const openFromHome = (user: User) => user.click(screen.getByRole("button", { name: /Settings/ }));
const close = (user: User) => user.click(screen.getByRole("button", { name: "Close settings" }));
// The activity bar's last entry is the settings entry.
const openFromActivityBar = (user: User) =>
  user.click(within(screen.getByRole("navigation")).getAllByRole("button").at(-1)!);

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
  window.__QUORVELL__ = {
    invoke: vi.fn(async (cmd: string) => {
      throw `Command ${cmd} not found`;
    }),
    listen: async () => 1,
    unlisten: async () => {},
  };
  // The engine scrolls the pane; jsdom has no element scrolling.
  Element.prototype.scrollTo = vi.fn();
});
afterEach(() => {
  window.__QUORVELL__ = undefined;
  delete (Element.prototype as Partial<Element>).scrollTo;
});

it("at a first start marks System, Lime and UPPERCASE and shows the three default headers", async () => {
  const { user } = start();
  await openFromHome(user);
  expect(markedIn("Interface Mode")).toEqual(["System"]);
  expect(markedIn("Theme & Accents")).toEqual(["Lime"]);
  expect(markedIn("HTTP Method Display")).toEqual(["UPPERCASE"]);
  expect(keys()).toEqual(["Content-Type", "User-Agent", "Accept"]);
});

it("the choices are stored at once and marked again after a restart", async () => {
  const first = start();
  await openFromHome(first.user);
  await first.user.click(inSection("Interface Mode").getByRole("button", { name: "Dark Grey" }));
  await first.user.click(inSection("Theme & Accents").getByRole("button", { name: "Rose" }));
  await first.user.click(inSection("HTTP Method Display").getByRole("button", { name: "lowercase" }));
  await first.user.click(inSection("Default Headers").getAllByRole("button", { name: "Remove" })[0]!);
  expect(document.documentElement).toHaveClass("dark-grey", "theme-rose");
  flushStoredState();
  expect(localStorage.getItem(STORAGE_KEYS.themeMode)).toBe("dark-grey");
  expect(localStorage.getItem(STORAGE_KEYS.casing)).toBe("lower");
  expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.theme)!).name).toBe("Rose");
  first.unmount();

  const second = start();
  await openFromHome(second.user);
  expect(markedIn("Interface Mode")).toEqual(["Dark Grey"]);
  expect(markedIn("Theme & Accents")).toEqual(["Rose"]);
  expect(markedIn("HTTP Method Display")).toEqual(["lowercase"]);
  expect(keys()).toEqual(["User-Agent", "Accept"]);
});

it("lowercase makes the request workbench show lower-case method names", async () => {
  const { user } = start();
  await openFromHome(user);
  await user.click(screen.getByRole("button", { name: "lowercase" }));
  await close(user);
  const method = screen.getByRole("button", { name: /^get/ });
  await user.click(method);
  expect(
    within(screen.getByRole("listbox"))
      .getAllByRole("option")
      .map((o) => o.textContent),
  ).toEqual(["get", "post", "put", "patch", "delete"]);
});

it("reopened, the screen shows Appearance active again", async () => {
  const { user } = start();
  await openFromHome(user);
  await user.click(screen.getByRole("button", { name: "Requests" }));
  expect(activeEntries()).toEqual(["Requests"]);
  await close(user);
  await openFromActivityBar(user);
  expect(activeEntries()).toEqual(["Appearance"]);
});

it("edited default headers reach requests created afterwards only", async () => {
  const { user } = start();
  await openFromHome(user);
  await user.clear(inSection("Default Headers").getAllByPlaceholderText("Value")[1]!);
  await user.type(inSection("Default Headers").getAllByPlaceholderText("Value")[1]!, "Road/2");
  await close(user);

  const headerValues = async () => {
    // The request's tabs come before the response's.
    await user.click(screen.getAllByRole("tab", { name: "Headers" })[0]!);
    return screen.getAllByPlaceholderText("Value").map((input) => (input as HTMLInputElement).value);
  };
  expect(await headerValues()).toEqual(["application/json", "Quorvell/1.0", "*/*"]);

  await user.click(screen.getByRole("button", { name: /My First Project/ }));
  await user.click(screen.getByRole("button", { name: "New Project" }));
  await user.type(screen.getByPlaceholderText("e.g. API Docs"), "Second{Enter}");
  expect(await headerValues()).toEqual(["application/json", "Road/2", "*/*"]);
});
