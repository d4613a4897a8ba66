// The page of the response-view benchmark: the response pane handed a large
// JSON answer, or the same text as one block of text. The page measures
// itself and answers the figures to the driver.
import { EditorView } from "@codemirror/view";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import "./bench.css";
import { flatText } from "../../../ui/store/longText";
import { ResponsePane, type ResponseTab } from "../../../ui/workbench/response/ResponsePane";
import type { ShownResponse } from "../../../ui/workbench/types";

// A typical listing, re-indented by two spaces as the send flow leaves it.
// It is made in a worker, as the re-indented body is in the program, so the
// page's heap holds the finished text only.
function makeBody(targetLength: number) {
  const items: unknown[] = [];
  let length = 0;
  for (let i = 0; length < targetLength; i++) {
    const item = {
      id: 100000 + i,
      name: `Item number ${i} with a short description`,
      price: Math.round(i * 7.31) / 100,
      active: i % 3 === 0,
      tags: ["alpha", "beta", `t${i % 13}`],
      owner: { id: i % 500, email: `user${i % 500}@example.test` },
      note: null,
    };
    items.push(item);
    length += JSON.stringify(item, null, 2).length + 4;
  }
  return JSON.stringify({ total: items.length, items }, null, 2);
}

function bodyFromWorker(targetLength: number): Promise<string> {
  const source = `var makeBody = ${makeBody.toString()};\nself.onmessage = (e) => self.postMessage(makeBody(e.data));`;
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
  return new Promise((resolve) => {
    worker.onmessage = (event) => {
      worker.terminate();
      resolve(event.data as string);
    };
    worker.postMessage(targetLength);
  });
}

let show: (response: ShownResponse | null) => void = () => {};

function Bench({ mode }: { mode: string }) {
  const [response, setResponse] = useState<ShownResponse | null>(null);
  const [tab, setTab] = useState<ResponseTab>("body");
  show = setResponse;
  if (mode === "text") {
    return (
      <pre id="block" style={{ height: "100%", overflow: "auto", margin: 0 }}>
        {response && flatText(response.body)}
      </pre>
    );
  }
  return (
    <div style={{ display: "flex", flexDirection: "column", height: "100%", justifyContent: "flex-end" }}>
      <ResponsePane
        response={response}
        setResponse={setResponse}
        activeResponseTab={tab}
        setActiveResponseTab={setTab}
      />
    </div>
  );
}

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function answerOf(body: string): ShownResponse {
  return {
    status: 200,
    body,
    headers: { "content-type": "application/json" },
    time: "15ms",
    size: `${(body.length / 1024).toFixed(2)} KB`,
  };
}

// Frames of the idle page: the floor the figures stand on.
async function idleGap(): Promise<number> {
  let longest = 0;
  let previous = await frame();
  for (let i = 0; i < 60; i++) {
    const now = await frame();
    longest = Math.max(longest, now - previous);
    previous = now;
  }
  return longest;
}

async function showAndWatch(mode: string, body: string) {
  let longestGap = 0;
  let last = performance.now();
  let start = last;
  let watching = true;
  // Each gap over two frames: when it began after the hand-over, and how long it was.
  const gaps: [number, number][] = [];
  const watch = (now: number) => {
    if (now - last > 34) gaps.push([Math.round(last - start), Math.round(now - last)]);
    longestGap = Math.max(longestGap, now - last);
    last = now;
    if (watching) requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);

  start = performance.now();
  last = start;
  flushSync(() => show(answerOf(body)));
  const handOver = performance.now() - start;

  const drawn = () =>
    mode === "text"
      ? (document.getElementById("block")?.textContent?.length ?? 0) > 0
      : document.querySelector(".cm-content .cm-line span") !== null;
  while (!drawn()) await frame();
  await frame();
  const firstScreen = performance.now() - start;

  // The editor builds the rest of a large document between frames.
  let complete = firstScreen;
  if (mode !== "text") {
    const editor = EditorView.findFromDOM(document.querySelector<HTMLElement>(".cm-editor")!)!;
    while (editor.state.doc.length < body.length && performance.now() - start < 60_000) await frame();
    complete = performance.now() - start;
  }
  for (let i = 0; i < 30; i++) await frame();
  watching = false;
  return { handOver, firstScreen, complete, longestGap, gaps };
}

async function run(mode: string, megabytes: number) {
  const [body, next] = await Promise.all([
    bodyFromWorker(megabytes * 1024 * 1024),
    bodyFromWorker(megabytes * 1024 * 1024 + 1000),
  ]);
  // The page has been idle for a while before an answer arrives, as a user
  // types a request first.
  await pause(2000);
  const idle = await idleGap();
  const first = await showAndWatch(mode, body);
  if (mode === "text") return { megabytes: body.length / 1024 / 1024, idle, first };
  flushSync(() => show(null));
  await pause(1000);
  const second = await showAndWatch(mode, next);
  return { megabytes: body.length / 1024 / 1024, idle, first, second };
}

const root = createRoot(document.getElementById("root")!);
const mode = new URLSearchParams(location.search).get("mode") ?? "view";
root.render(<Bench mode={mode} />);
(window as unknown as { runBench: typeof run }).runBench = run;
