import { waitFor } from "@testing-library/react";
import "./testing";
import { warmUpCodeEditor } from "./warmUp";

it("makes unseen editors once, and leaves nothing behind", async () => {
  const runs: (() => void)[] = [];
  warmUpCodeEditor((run) => runs.push(run));
  warmUpCodeEditor((run) => runs.push(run));
  expect(runs).toHaveLength(1);

  const before = document.body.childElementCount;
  runs[0]();
  const host = document.body.lastElementChild as HTMLElement;
  expect(host.getAttribute("aria-hidden")).toBe("true");
  expect(host.style.zIndex).toBe("-1");
  expect(host.hasAttribute("inert")).toBe(true);
  // Drawn, under a cover of the page's background.
  expect(host.style.visibility).toBe("");
  const cover = host.firstElementChild as HTMLElement;
  expect(cover.style.backgroundColor).toContain("--background");
  expect(cover.style.zIndex).toBe("1");
  expect(host.querySelector(".cm-editor")).not.toBeNull();
  await waitFor(() => expect(document.querySelector(".cm-editor")).toBeNull());
  expect(document.body.childElementCount).toBe(before);
});
