// What the first frame of the page shows: the render that the page commits
// before the engine may paint already holds what storage holds.
import { act } from "@testing-library/react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import App from "../App";
import { ToastProvider } from "../shell/ToastProvider";
import { projectListText } from "../store/orderedJson";
import { STORAGE_KEYS } from "../store/storage";
import { project } from "../test/builders";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}

beforeEach(() => localStorage.clear());

// Commits the first render as the page does, outside act, and answers the
// names the home screen lists right after it, before control goes back to
// the event loop (where the engine paints).
function firstCommittedProjectNames(): string[] {
  const container = document.createElement("div");
  document.body.append(container);
  const actEnvironment = globalThis.IS_REACT_ACT_ENVIRONMENT;
  globalThis.IS_REACT_ACT_ENVIRONMENT = false;
  let root: Root | undefined;
  try {
    root = createRoot(container);
    flushSync(() =>
      root!.render(
        <ToastProvider>
          <App />
        </ToastProvider>,
      ),
    );
    return [...container.querySelectorAll('[data-testid="home-project"]')].map(
      (row) => row.querySelector(".truncate")?.textContent ?? "",
    );
  } finally {
    globalThis.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    act(() => root?.unmount());
    container.remove();
  }
}

describe("the first frame", () => {
  it("lists the stored projects", () => {
    const stored = [project("p1", { name: "First kept" }), project("p2", { name: "Second kept" })];
    localStorage.setItem(STORAGE_KEYS.projects, projectListText(stored));
    expect(firstCommittedProjectNames()).toEqual(["First kept", "Second kept"]);
  });

  it("lists the first project of a fresh start", () => {
    expect(firstCommittedProjectNames()).toHaveLength(1);
  });
});
