// The little a worker has to offer the send flow, so that tests can stand a
// Node worker thread in for the engine's Web Worker.
export interface WorkerLike {
  /** Buffers in `transfer` move to the worker instead of being copied. */
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: { message?: string }) => void) | null;
}

export type WorkerFactory = () => WorkerLike;

/**
 * Starts workers from a self-contained script text held in a Blob, so they
 * run apart from the page: no document and no native bridge. Such a worker
 * still shares the page's origin. Null where the engine has no workers.
 */
export function blobWorkerFactory(source: string): WorkerFactory | null {
  if (typeof Worker === "undefined" || typeof URL.createObjectURL !== "function") return null;
  let url: string | null = null;
  return () => {
    // One URL serves every worker of this source for the page's lifetime.
    url ??= URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    return new Worker(url) as unknown as WorkerLike;
  };
}

// The hidden frame's content policy, which each worker it starts takes over:
// the frame may run its one inline script and start workers from data:
// addresses; the worker may make the script's function from its text; and
// nothing may reach the network (connections, script imports, fonts,
// images). A worker that a worker starts takes the same policy over.
export const ISOLATED_FRAME_POLICY =
  "default-src 'none'; script-src 'unsafe-inline' 'unsafe-eval'; worker-src data:; child-src data:; " +
  "connect-src 'none'; font-src 'none'; img-src 'none'; form-action 'none'; base-uri 'none'";

// Runs in the frame: starts, feeds and ends workers on the page's word and
// hands their messages and errors back, each tagged with the worker's number.
// It talks to the page alone.
function relaySource(workerUrl: string): string {
  return `(function () {
  var url = ${JSON.stringify(workerUrl)};
  var workers = new Map();
  function send(message) { parent.postMessage(message, "*"); }
  addEventListener("message", function (event) {
    if (event.source !== parent) return;
    var order = event.data;
    if (order === null || typeof order !== "object") return;
    var id = order.id;
    if (order.op === "start") {
      try {
        var worker = new Worker(url);
        worker.onmessage = function (e) { send({ op: "message", id: id, data: e.data }); };
        worker.onmessageerror = function () {
          send({ op: "error", id: id, message: "a message from the script could not be read" });
        };
        worker.onerror = function (e) {
          e.preventDefault();
          send({ op: "error", id: id, message: String(e.message) });
        };
        workers.set(id, worker);
      } catch (e) {
        send({ op: "error", id: id, message: String(e) });
      }
    } else if (order.op === "post") {
      var target = workers.get(id);
      if (target) target.postMessage(order.data);
    } else if (order.op === "stop") {
      var ending = workers.get(id);
      workers.delete(id);
      if (ending) ending.terminate();
    }
  });
  send({ op: "ready" });
})();`;
}

/**
 * The hidden frame's document: the content policy, and the relay that starts
 * workers of the given source. Its protocol: the page posts { op: "start",
 * id }, { op: "post", id, data } and { op: "stop", id }; the frame answers
 * { op: "ready" } once, then { op: "message", id, data } and { op: "error",
 * id, message }.
 */
export function isolatedFrameDocument(workerSource: string): string {
  const workerUrl = `data:text/javascript;charset=utf-8,${encodeURIComponent(workerSource)}`;
  // The worker's address is percent-encoded, so no "<" in it can end the
  // relay's script element.
  const policy = ISOLATED_FRAME_POLICY.replace(/"/g, "&quot;");
  return (
    `<!doctype html><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="${policy}">` +
    `<script>${relaySource(workerUrl)}</script>`
  );
}

interface RelayNote {
  op: string;
  id?: number;
  data?: unknown;
  message?: unknown;
}

/**
 * Starts workers for code the user wrote, each from a data: address, which
 * gives it an opaque origin of its own: no document, no native bridge, no
 * origin storage (IndexedDB, caches) and none of the program's own files.
 * A worker takes over the content policy of the document that starts it,
 * so they are started by a hidden sandboxed frame whose policy allows no
 * network at all; the page's own policy leaves the network open. Null where
 * the engine has no workers or no document.
 */
export function isolatedWorkerFactory(source: string): WorkerFactory | null {
  if (typeof Worker === "undefined" || typeof document === "undefined") return null;
  // One frame serves every runner of this source for the page's lifetime.
  let factory = isolatedFactories.get(source);
  if (!factory) {
    factory = frameWorkerFactory(source);
    isolatedFactories.set(source, factory);
  }
  return factory;
}

const isolatedFactories = new Map<string, WorkerFactory>();

function frameWorkerFactory(source: string): WorkerFactory {
  let frame: HTMLIFrameElement | null = null;
  let ready = false;
  const waiting: unknown[] = [];
  const live = new Map<number, WorkerLike>();
  let next = 0;

  const send = (order: unknown) => {
    if (ready && frame?.contentWindow) frame.contentWindow.postMessage(order, "*");
    else waiting.push(order);
  };

  const openFrame = () => {
    const made = document.createElement("iframe");
    made.title = "Script sandbox";
    made.setAttribute("sandbox", "allow-scripts");
    made.setAttribute("aria-hidden", "true");
    made.tabIndex = -1;
    made.style.display = "none";
    made.srcdoc = isolatedFrameDocument(source);
    window.addEventListener("message", (event: MessageEvent) => {
      // Only the frame's own relay speaks for the workers; the HTML preview
      // and any other frame are not heard.
      if (event.source === null || event.source !== made.contentWindow) return;
      const note = event.data as RelayNote | null;
      if (note === null || typeof note !== "object") return;
      if (note.op === "ready") {
        ready = true;
        for (const order of waiting.splice(0)) made.contentWindow!.postMessage(order, "*");
        return;
      }
      const worker = typeof note.id === "number" ? live.get(note.id) : undefined;
      if (!worker) return;
      if (note.op === "message") worker.onmessage?.({ data: note.data });
      else if (note.op === "error") worker.onerror?.({ message: String(note.message) });
    });
    document.body.appendChild(made);
    return made;
  };

  return () => {
    frame ??= openFrame();
    const id = next++;
    const worker: WorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage: (data) => send({ op: "post", id, data }),
      terminate: () => {
        live.delete(id);
        send({ op: "stop", id });
      },
    };
    live.set(id, worker);
    send({ op: "start", id });
    return worker;
  };
}
