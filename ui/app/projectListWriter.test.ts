import type { PersistedState, ProjectsWrite } from "../store/persist";
import type { Project } from "../store/records";
import type { KeptCopy } from "../store/storageReport";
import { project } from "../test/builders";
import { fakeTimers } from "../test/fakeTimers";
import { ProjectListWriter } from "./projectListWriter";

// What the page does and what answers it, one step at a time.
type Step =
  // The page shows the list of that name ("none" is the empty list).
  | ["change", string]
  | ["wait", number]
  // A frame is drawn: writes put between two frames run.
  | ["frame"]
  // How storage answers a write of the list from now on.
  | ["storage", "room" | "trims" | "full"]
  // The measuring under way answers.
  | ["sized", "fits" | "too large"]
  // The copy of an unreadable stored list is kept.
  | ["kept"]
  // The move of the backup copy into a file answers.
  | ["moved" | "not moved"]
  | ["close"]
  | ["dispose"];

interface Start {
  // A list the load read: storage holds its text, or reading it repaired it.
  loaded?: "L" | "L repaired";
  // A stored list could not be read, and its copy is being made.
  unreadable?: boolean;
  // An earlier copy of an unreadable list is under the backup key.
  backup?: boolean;
  // The engine can run the measuring worker.
  worker?: boolean;
}

// Runs the steps against a writer whose storage, worker, files and frames
// are the test's. `log` has each write of the list, at its time, and what
// was measured, moved and prepared; `told` has what the user was told of
// the list and its backup copy.
async function run(start: Start, steps: Step[]) {
  const { timers, advance } = fakeTimers();
  const log: string[] = [];
  const told: string[] = [];
  const lists = new Map<string, Project[]>();
  const listOf = (name: string) => {
    if (!lists.has(name)) lists.set(name, name === "none" ? [] : [project(name)]);
    return lists.get(name)!;
  };
  const nameOf = (projects: readonly Project[]) => projects[0]?.id ?? "none";
  let answer: "room" | "trims" | "full" = "room";
  let stored: Project[] | null = start.loaded === "L" ? listOf("L") : null;
  let backup = start.backup ?? false;
  let frames: (() => void)[] = [];
  // What answers the copy, the measuring and the move under way, and what
  // tells the preparing of a write to stop.
  const open: {
    keep?: (kept: KeptCopy) => void;
    size?: (bytes: number | null) => void;
    move?: (moved: KeptCopy | null) => void;
    stopWarming?: () => boolean;
  } = {};

  const persist = (state: PersistedState) => {
    const name = nameOf(state.projects);
    let projects: ProjectsWrite;
    let seen: string;
    if (state.projects.length === 0) [projects, seen] = [{ status: "skipped" }, "skipped"];
    else if (state.projectsStored) [projects, seen] = [{ status: "saved" }, "stored"];
    else if (state.holdProjects) [projects, seen] = [{ status: "held" }, "held"];
    else if (state.projectsLater) [projects, seen] = [{ status: "waiting" }, "waiting"];
    else if (answer === "room") [projects, seen] = [{ status: "saved" }, "saved"];
    else if (answer === "trims")
      [projects, seen] = [{ status: "trimmed", historyKept: 1, notStored: 1, largerThanStorage: 0 }, "trimmed"];
    else [projects, seen] = [{ status: "failed", error: "full", full: true }, "full"];
    if (projects.status === "saved" || projects.status === "trimmed") stored = state.projects;
    log.push(`${timers.now()} ${name} ${seen}`);
    return { projects, casing: { ok: true } as const, sidebarWidth: { ok: true } as const };
  };

  const writer = new ProjectListWriter(
    {
      timers,
      betweenFrames: (write) => frames.push(write),
      persist,
      isStoredList: (projects) => projects === stored,
      listRoom: () => 100,
      sizes: {
        available: start.worker ?? true,
        measure: (projects) => {
          log.push(`${timers.now()} measure ${nameOf(projects)}`);
          return new Promise((resolve) => (open.size = resolve));
        },
        stop: () => open.size?.(null),
      },
      hasBackupCopy: () => backup,
      moveBackupToFile: () => {
        log.push("move");
        return new Promise((resolve) => (open.move = resolve));
      },
      prepareWrite: (projects, stop) => {
        log.push(`warm ${nameOf(projects)}`);
        open.stopWarming = stop;
      },
      report: (thing, result) => {
        if (thing === "projects") {
          const write = result as ProjectsWrite;
          told.push(`projects ${write.status === "failed" ? "full" : write.status}`);
        } else if (thing === "projects-backup") told.push(`backup ${(result as KeptCopy).kept}`);
      },
    },
    {
      projects: start.loaded ? listOf("L") : undefined,
      keeping: start.unreadable ? new Promise((resolve) => (open.keep = resolve)) : undefined,
    },
  );

  for (const step of steps) {
    switch (step[0]) {
      case "change":
        writer.changed({ projects: listOf(step[1]), methodCasing: "upper", sidebarWidth: 320 });
        break;
      case "wait":
        advance(step[1]);
        break;
      case "frame": {
        const due = frames;
        frames = [];
        for (const write of due) write();
        if (open.stopWarming?.()) {
          log.push("warming stops");
          delete open.stopWarming;
        }
        break;
      }
      case "storage":
        answer = step[1];
        break;
      case "sized":
        open.size?.(step[1] === "fits" ? 100 : 101);
        break;
      case "kept":
        open.keep?.({ kept: "key" });
        break;
      case "moved":
        backup = false;
        open.move?.({ kept: "moved", path: "/data/copy.json" });
        break;
      case "not moved":
        open.move?.({ kept: "not-moved", error: "No space left on device" });
        break;
      case "close":
        writer.close();
        break;
      case "dispose":
        writer.dispose();
        break;
    }
    // What the answers set off runs before the next step.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return { log, told };
}

// Changes `every` milliseconds apart, to lists named k1, k2, ...
function typing(count: number, every: number): Step[] {
  return Array.from({ length: count }, (_, i): Step[] => [
    ["change", `k${i + 1}`],
    ["wait", every],
  ]).flat();
}

describe("the project list writer", () => {
  it.each<[string, Start, Step[], string[]]>([
    [
      "writes a burst of changes once, when it pauses",
      {},
      [
        ["change", "a"],
        ["wait", 100],
        ["change", "b"],
        ["wait", 100],
        ["change", "c"],
        ["wait", 299],
        ["wait", 1],
      ],
      ["500 c saved"],
    ],
    [
      "writes changes that never pause at the longest wait, once the next frame is drawn",
      {},
      [...typing(20, 100), ["wait", 200], ["frame"], ["change", "b"], ["wait", 300]],
      ["2200 k20 saved", "2500 b saved"],
    ],
    [
      "at a full storage waits 2 s, then measures the list and tries it when it could fit, waiting twice as long after a refusal",
      {},
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ["change", "b"],
        ["wait", 300],
        ["wait", 1699],
        ["wait", 1],
        ["sized", "fits"],
        ["wait", 4000],
        ["storage", "room"],
        ["sized", "fits"],
        ["change", "c"],
        ["wait", 300],
      ],
      [
        "300 a full",
        "600 b waiting",
        "2300 measure b",
        "2300 b full",
        "6300 measure b",
        "6300 b saved",
        "6600 c saved",
      ],
    ],
    [
      "does not try a list measured too large, and doubles its waits up to 32 s",
      {},
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ...[2000, 4000, 8000, 16000, 32000].flatMap((ms): Step[] => [
          ["wait", ms],
          ["sized", "too large"],
        ]),
        ["wait", 32000],
        ["storage", "room"],
        ["sized", "fits"],
      ],
      [
        "300 a full",
        "2300 measure a",
        "6300 measure a",
        "14300 measure a",
        "30300 measure a",
        "62300 measure a",
        "94300 measure a",
        "94300 a saved",
      ],
    ],
    [
      "without a worker tries the list as soon as each wait is over",
      { worker: false },
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ["wait", 2000],
        ["wait", 4000],
        ["storage", "room"],
        ["wait", 8000],
      ],
      ["300 a full", "2300 a full", "6300 a full", "14300 a saved"],
    ],
    [
      "leaves the try to a change still waiting when the wait is over, at its own pause",
      {},
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ["wait", 1900],
        ["change", "b"],
        ["wait", 100],
        ["storage", "room"],
        ["sized", "fits"],
        ["wait", 200],
      ],
      ["300 a full", "2300 measure a", "2500 b saved"],
    ],
    [
      "tries the list at once when the window closes, whatever the wait, and drops the answer of a measuring it overtook",
      {},
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ["change", "b"],
        ["close"],
        ["wait", 3999],
        ["wait", 1],
        ["storage", "room"],
        ["close"],
        ["sized", "fits"],
        ["close"],
        ["wait", 60000],
      ],
      ["300 a full", "300 b full", "4300 measure b", "4300 b saved"],
    ],
    [
      "writes nothing when the window closes with everything stored",
      {},
      [["change", "a"], ["wait", 300], ["close"], ["wait", 60000], ["close"]],
      ["300 a saved"],
    ],
    [
      "counts the loaded list as stored, and prepares the first write of a changed list until a write is measured",
      { loaded: "L" },
      [["change", "L"], ["wait", 300], ["change", "a"], ["frame"], ["wait", 300], ["frame"]],
      ["300 L stored", "warm L", "600 a saved", "warming stops"],
    ],
    [
      "writes a loaded list that reading repaired",
      { loaded: "L repaired" },
      [
        ["change", "L"],
        ["wait", 300],
        ["change", "a"],
        ["wait", 300],
      ],
      ["300 L saved", "600 a saved"],
    ],
    [
      "writes nothing over an unreadable list before its copy is kept, not even when the window closes",
      { unreadable: true },
      [["change", "a"], ["wait", 300], ["change", "b"], ["close"], ["kept"], ["change", "c"], ["wait", 300]],
      ["300 a held", "300 b held", "300 b saved", "600 c saved"],
    ],
    [
      "writes a change still waiting when the copy is kept at its own pause",
      { unreadable: true },
      [["change", "a"], ["wait", 300], ["change", "b"], ["kept"], ["wait", 300]],
      ["300 a held", "600 b saved"],
    ],
    [
      "writes nothing again when the copy is kept if nothing was held back for it",
      { unreadable: true },
      [["change", "none"], ["wait", 300], ["kept"]],
      ["300 none skipped"],
    ],
    [
      "stores what waits when disposed, and does nothing after",
      { backup: true },
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ["change", "b"],
        ["dispose"],
        ["moved"],
        ["wait", 60000],
        ["sized", "fits"],
        ["change", "c"],
        ["close"],
        ["wait", 60000],
      ],
      ["300 a full", "move", "300 b full"],
    ],
    [
      "drops a measuring still under way when disposed",
      {},
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ["wait", 2000],
        ["dispose"],
        ["sized", "fits"],
        ["wait", 60000],
      ],
      ["300 a full", "2300 measure a", "2300 a full"],
    ],
    [
      "drops a copy still being made when disposed",
      { unreadable: true },
      [["change", "a"], ["wait", 300], ["dispose"], ["kept"], ["wait", 60000]],
      ["300 a held"],
    ],
  ])("%s", async (_name, start, steps, log) => {
    expect((await run(start, steps)).log).toEqual(log);
  });

  it.each<[string, Start, Step[], string[], string[]]>([
    [
      "a crowded list moves the backup copy into a file, is written again whole, and only that is told",
      { backup: true },
      [["storage", "trims"], ["change", "a"], ["wait", 300], ["storage", "room"], ["moved"]],
      ["300 a trimmed", "move", "300 a saved"],
      ["backup moved", "projects saved"],
    ],
    [
      "a list that finds storage full is tried at once when the move gives room back, which ends the back-off",
      { backup: true },
      [
        ["storage", "full"],
        ["change", "a"],
        ["wait", 300],
        ["storage", "room"],
        ["moved"],
        ["change", "b"],
        ["wait", 300],
      ],
      ["300 a full", "move", "300 a saved", "600 b saved"],
      ["backup moved", "projects saved", "projects saved"],
    ],
    [
      "a move that fails tells the write that started it, and is not tried again",
      { backup: true },
      [["storage", "trims"], ["change", "a"], ["wait", 300], ["not moved"], ["change", "b"], ["wait", 300]],
      ["300 a trimmed", "move", "600 b trimmed"],
      ["backup not-moved", "projects trimmed", "projects trimmed"],
    ],
    [
      "writes while a move is under way tell their own outcome and start no second move",
      { backup: true },
      [["storage", "trims"], ["change", "a"], ["wait", 300], ["change", "b"], ["wait", 300], ["moved"]],
      ["300 a trimmed", "move", "600 b trimmed", "600 b trimmed"],
      ["projects trimmed", "backup moved", "projects trimmed"],
    ],
    [
      "without a backup copy a crowded list is told at once",
      {},
      [
        ["storage", "trims"],
        ["change", "a"],
        ["wait", 300],
      ],
      ["300 a trimmed"],
      ["projects trimmed"],
    ],
    [
      "the kept copy is told before the list it held back is written",
      { unreadable: true },
      [["change", "a"], ["wait", 300], ["kept"]],
      ["300 a held", "300 a saved"],
      ["projects held", "backup key", "projects saved"],
    ],
  ])("%s", async (_name, start, steps, log, told) => {
    expect(await run(start, steps)).toEqual({ log, told });
  });
});
