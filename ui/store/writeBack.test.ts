import { deepFreeze, entry, folder, project, request, workspace } from "../test/builders";
import { duplicateProject } from "./projects";
import { writeBackRequest } from "./writeBack";

function start() {
  const saved = request({ id: "r1", name: "Saved", url: "http://old", ownField: "kept" });
  const nested = folder("f", { requests: [saved], folders: [folder("g", { requests: [saved] })] });
  return deepFreeze(
    workspace([project("a", { collections: [nested], history: [entry("r1"), entry("h2")] }), project("b")]),
  );
}

describe("writeBackRequest", () => {
  it("lays the edited request over every stored record with its id, at any depth", () => {
    const edited = request({ id: "r1", name: "Saved", url: "http://new" });
    const ws = start();
    const next = writeBackRequest(ws, edited, "a");
    const [f] = next.projects[0].collections;
    expect(f.requests[0]).toMatchObject({ url: "http://new", ownField: "kept" });
    expect(f.folders[0].requests[0].url).toBe("http://new");
    expect(next.projects[0].history[0]).toMatchObject({ url: "http://new", timestamp: 1_700_000_000_000 });
    expect(next.projects[0].history[1]).toBe(ws.projects[0].history[1]);
  });

  it.each([
    ["a fresh request without an id", request({ url: "x" }), "a"],
    ["a request from no project", request({ id: "r1" }), undefined],
    ["a request whose project is gone", request({ id: "r1" }), "gone"],
    ["a request that matches nothing", request({ id: "other" }), "a"],
  ])("%s changes nothing stored", (_label, edited, source) => {
    const ws = start();
    expect(writeBackRequest(ws, edited, source)).toBe(ws);
  });

  it("a record that already holds every field is left as it is", () => {
    const ws = start();
    const picked = ws.projects[0].history[1];
    expect(writeBackRequest(ws, picked, "a")).toBe(ws);
  });

  it("writes only into the project the request came from, even when a copy shares its ids", () => {
    const withCopy = duplicateProject(start(), "a", "copy");
    const edited = { ...withCopy.projects[0].history[0], url: "http://edited" };
    const next = writeBackRequest(withCopy, edited, "a");
    expect(next.activeProjectId).toBe("copy");
    expect(next.projects[0].history[0].url).toBe("http://edited");
    expect(next.projects[2]).toBe(withCopy.projects[2]);
  });
});
