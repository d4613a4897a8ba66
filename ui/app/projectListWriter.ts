import type { PersistedState, PersistOutcome, ProjectsWrite } from "../store/persist";
import type { Project } from "../store/records";
import type { KeptCopy, StorageReport } from "../store/storageReport";
import { writeLater, type Timers, type WriteLater } from "./writeLater";

// The project list, casing and width are stored once their changes pause for
// this long, and at the latest this long after the first unstored change.
export const PERSIST_QUIET_MS = 300;
export const PERSIST_MAX_WAIT_MS = 2000;
// After a write of the list found storage full, its next try waits this
// long, twice as long after each further refusal, up to the longest; the
// casing and width are still stored after every pause.
export const FULL_RETRY_FIRST_MS = 2000;
export const FULL_RETRY_LONGEST_MS = 32_000;

/** What the writer uses of the page; tests give their own. */
export interface ListWriterParts {
  timers: Timers;
  /** Runs a write that the longest wait forces while the changes go on. */
  betweenFrames(write: () => void): void;
  persist(state: PersistedState): PersistOutcome;
  /** Whether storage holds exactly the text that writing `projects` would store. */
  isStoredList(projects: readonly Project[]): boolean;
  /** The room the list has in local storage, in bytes. */
  listRoom(): number;
  /** Measures the bytes a list without its history takes, off the page's thread. */
  sizes: {
    available: boolean;
    measure(projects: readonly Project[]): Promise<number | null>;
    stop(): void;
  };
  hasBackupCopy(): boolean;
  moveBackupToFile(): Promise<KeptCopy | null>;
  /** Prepares the write of `projects` in the background until `stop` answers true. */
  prepareWrite(projects: Project[], stop: () => boolean): void;
  report: StorageReport;
}

/** What the start-up load found. */
export interface LoadedList {
  /** The list it read, when it read one. */
  projects?: Project[];
  /** The copy being made of a stored list that could not be read. */
  keeping?: Promise<KeptCopy>;
}

// Whether the list is tried when a write falls due.
type ListState =
  // A copy of an unreadable stored list is being made: nothing is written
  // over the stored text before it is kept, or keeping it failed.
  | { name: "holding" }
  | { name: "free" }
  // A write found storage full: the casing and width are still written, the
  // list waits `wait` before its next try.
  | { name: "backing off"; wait: number; timer: unknown }
  // The wait is over, and the list is measured: it is tried only when it could fit.
  | { name: "measuring"; wait: number }
  // The next write tries the list; a refusal waits twice as long.
  | { name: "due"; wait: number }
  | { name: "disposed" };
type BackingOff = Extract<ListState, { name: "backing off" }>;
type Measuring = Extract<ListState, { name: "measuring" }>;

// The copy of an unreadable list under the backup key, which moves into a
// file once the project list needs its room: "stuck" once a move failed,
// which is not tried again in this session.
type BackupState = "in place" | "moving" | "stuck";

// Preparing the first write of a changed list while the user goes on, so
// that typing into a saved request of a large workspace finds most of its
// work done when the write falls due. "cold" until the list first changes
// after the load, "done" once a write measured a list.
type WarmUp = { name: "cold"; loaded: Project[] } | { name: "warming" } | { name: "done" };

interface LastWrite {
  state: PersistedState;
  /** Held back for the copy of an unreadable list. */
  held: boolean;
  /** The list is not in storage for want of room. */
  unstored: boolean;
}

function isFull(write: ProjectsWrite): boolean {
  return write.status === "failed" && write.full;
}

// Whether a write of the project list left anything out for want of room.
function crowded(write: ProjectsWrite): boolean {
  return write.status === "trimmed" || isFull(write);
}

/**
 * The write-back of the project list, casing and width after their changes:
 * what the page shows reaches local storage once its changes pause, storage
 * that is full is tried again ever more rarely, a copy of an unreadable list
 * makes room for the list, and `close` stores at once whatever waits.
 */
export class ProjectListWriter {
  private list: ListState;
  private backup: BackupState = "in place";
  private warmUp: WarmUp;
  // The list as the load read it, until the first write: unless reading it
  // repaired something, storage holds its very text, and writing it again
  // would only cost the page its time (a large list takes hundreds of
  // milliseconds to measure and write) while it draws its first screen.
  private asLoaded: Project[] | null;
  private last: LastWrite | null = null;
  // While the page goes away every write tries the list, whatever the wait.
  private closing = false;
  private readonly later: WriteLater<PersistedState>;

  constructor(
    private readonly parts: ListWriterParts,
    loaded: LoadedList = {},
  ) {
    this.list = loaded.keeping ? { name: "holding" } : { name: "free" };
    this.asLoaded = loaded.projects ?? null;
    this.warmUp = loaded.projects ? { name: "cold", loaded: loaded.projects } : { name: "done" };
    this.later = writeLater<PersistedState>((state) => this.write(state), {
      quietMs: PERSIST_QUIET_MS,
      maxWaitMs: PERSIST_MAX_WAIT_MS,
      timers: parts.timers,
      between: parts.betweenFrames,
    });
    void loaded.keeping?.then((kept) => this.copyKept(kept));
  }

  /** What the page shows now; it is stored once the changes pause. */
  changed(state: PersistedState): void {
    if (this.list.name === "disposed") return;
    this.later.schedule(state);
    if (this.warmUp.name === "cold" && this.warmUp.loaded !== state.projects) {
      const { loaded } = this.warmUp;
      this.warmUp = { name: "warming" };
      this.parts.prepareWrite(loaded, () => this.warmUp.name !== "warming");
    }
  }

  /** Stores what waits at once, and tries once more a list storage had no room for. */
  close(): void {
    if (this.list.name === "disposed") return;
    this.closing = true;
    try {
      if (this.later.pending()) this.later.flush();
      else if (this.last?.unstored) this.write(this.last.state);
    } finally {
      this.closing = false;
    }
  }

  /** Closes, and leaves what is still under way without effect. */
  dispose(): void {
    if (this.list.name === "disposed") return;
    this.close();
    this.stopBackingOff();
    this.parts.sizes.stop();
    this.list = { name: "disposed" };
    this.warmUp = { name: "done" };
  }

  private write(state: PersistedState): void {
    const list = this.list;
    const waited = list.name === "backing off" || list.name === "measuring" || list.name === "due" ? list.wait : null;
    const holdProjects = list.name === "holding";
    const projectsLater = !this.closing && (list.name === "backing off" || list.name === "measuring");
    const asLoaded = this.asLoaded === state.projects;
    this.asLoaded = null;
    const projectsStored = asLoaded && !holdProjects && this.parts.isStoredList(state.projects);
    const outcome = this.parts.persist({ ...state, holdProjects, projectsLater, projectsStored });
    const written = outcome.projects;
    const { status } = written;
    // Storage holding the loaded list's very text, nothing was measured.
    if (!projectsStored && (status === "saved" || status === "trimmed" || status === "failed")) {
      this.warmUp = { name: "done" };
    }
    this.last = { state, held: status === "held", unstored: status === "waiting" || isFull(written) };
    if (isFull(written))
      this.backOff(waited === null ? FULL_RETRY_FIRST_MS : Math.min(waited * 2, FULL_RETRY_LONGEST_MS));
    else if (status !== "waiting" && status !== "held" && status !== "skipped") this.stopBackingOff();
    const { report } = this.parts;
    report("casing", outcome.casing);
    report("sidebar-width", outcome.sidebarWidth);
    if (!crowded(written) || this.backup !== "in place" || !this.parts.hasBackupCopy()) report("projects", written);
    else this.moveBackup(written);
  }

  // Writes the last state again unless a newer one waits anyway.
  private writeAgain(onlyHeld: boolean): void {
    const again = this.last;
    if (this.list.name === "disposed" || !again || this.later.pending() || (onlyHeld && !again.held)) return;
    this.write(again.state);
  }

  private copyKept(kept: KeptCopy): void {
    if (this.list.name === "holding") this.list = { name: "free" };
    this.parts.report("projects-backup", kept);
    this.writeAgain(true);
  }

  private backOff(wait: number): void {
    this.stopBackingOff();
    const waiting: BackingOff = { name: "backing off", wait, timer: null };
    waiting.timer = this.parts.timers.set(() => this.measure(waiting), wait);
    this.list = waiting;
  }

  private stopBackingOff(): void {
    const list = this.list;
    if (list.name === "backing off") this.parts.timers.clear(list.timer);
    if (list.name === "backing off" || list.name === "measuring" || list.name === "due") this.list = { name: "free" };
  }

  // Once the wait is over the list is measured on a worker, and tried only
  // when it could fit; a list still too large waits twice as long again.
  private measure(waited: BackingOff): void {
    if (this.list !== waited) return;
    const measuring: Measuring = { name: "measuring", wait: waited.wait };
    this.list = measuring;
    const sized = (bytes: number | null) => {
      if (this.list !== measuring) return;
      if (bytes !== null && bytes > this.parts.listRoom()) {
        this.backOff(Math.min(measuring.wait * 2, FULL_RETRY_LONGEST_MS));
        return;
      }
      this.list = { name: "due", wait: measuring.wait };
      this.writeAgain(false);
    };
    const state = this.last?.state;
    if (state && this.parts.sizes.available) void this.parts.sizes.measure(state.projects).then(sized);
    else sized(null);
  }

  // A copy of an unreadable list under the backup key never takes the room
  // the projects need: it moves into a file, and the list is written again
  // whole. Until the move is over, the outcome of the write that started it
  // is not told.
  private moveBackup(written: ProjectsWrite): void {
    this.backup = "moving";
    void this.parts.moveBackupToFile().then((moved) => {
      this.backup = moved?.kept === "not-moved" ? "stuck" : "in place";
      if (moved) this.parts.report("projects-backup", moved);
      if (moved?.kept === "moved") {
        // The room it gave back is tried at once.
        this.stopBackingOff();
        this.writeAgain(false);
      } else this.parts.report("projects", written);
    });
  }
}
