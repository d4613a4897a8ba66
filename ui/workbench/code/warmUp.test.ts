import { waitFor } from "@testing-library/react";
import "./testing";
import { warmUpCodeEditor } from "./warmUp";

it("makes hidden editors once, and leaves nothing behind", async () => {
  const runs: (() => void)[] = [];
  warmUpCodeEditor((run) => runs.push(run));
  warmUpCodeEditor((run) => runs.push(run));
  expect(runs).toHaveLength(1);

  const before = document.body.childElementCount;
  runs[0]();
  const host = document.body.lastElementChild as HTMLElement;
  expect(host.getAttribute("aria-hidden")).toBe("true");
  expect(host.style.visibility).toBe("hidden");
  expect(host.querySelector(".cm-editor")).not.toBeNull();
  await waitFor(() => expect(document.querySelector(".cm-editor")).toBeNull());
  expect(document.body.childElementCount).toBe(before);
});
