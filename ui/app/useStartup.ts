import { useEffect, useLayoutEffect, useRef } from "react";
import { onWindowClose } from "../native/bridge";
import { putThemeClass, type Theme } from "../shell/themes";
import { loadStoredState } from "../store/load";
import {
  isStoredList,
  persistState,
  prepareProjectsWrite,
  projectListRoom,
  type PersistedState,
  type ProjectsWrite,
} from "../store/persist";
import type { Project, User } from "../store/records";
import { hasBackupCopy, keepUnreadableList, moveBackupToFile } from "./keepUnreadable";
import { listSizeMeasurer } from "./listSizeWorker";
import type { Settings } from "./useSettings";
import type { StorageReport } from "../store/storageReport";
import type { WorkspaceState } from "./useWorkspace";
import { afterNextFrame, writeLater, type WriteLater } from "./writeLater";

// The project list, casing and width are stored once their changes pause for
// this long, and at the latest this long after the first unstored change.
export const PERSIST_QUIET_MS = 300;
export const PERSIST_MAX_WAIT_MS = 2000;
// After a write of the list found storage full, its next try waits this
// long, twice as long after each further refusal, up to the longest; the
// casing and width are still stored after every pause.
export const FULL_RETRY_FIRST_MS = 2000;
export const FULL_RETRY_LONGEST_MS = 32_000;
// How long each step of preparing the first write may take.
const PREPARE_STEP_MS = 4;

// Prepares the first write of a changed list, a few milliseconds after each
// frame, until it is done or `stop` says the write came first: typing into a
// saved request of a large workspace then finds most of the work done when
// the first write falls due.
function prepareFirstWrite(projects: Project[], stop: () => boolean) {
  const steps = prepareProjectsWrite(projects);
  const step = () => {
    if (stop()) return;
    const until = performance.now() + PREPARE_STEP_MS;
    while (performance.now() < until) if (steps.next().done) return;
    afterNextFrame(step);
  };
  afterNextFrame(step);
}

interface StartupInputs {
  space: WorkspaceState;
  settings: Settings;
  activeTheme: Theme;
  setUser: (user: User | null) => void;
  report: StorageReport;
}

// Whether a write of the project list left anything out for want of room.
function crowded(write: ProjectsWrite): boolean {
  return write.status === "trimmed" || (write.status === "failed" && write.full);
}

// The start-up load, and the write-back of the project list, casing and width
// after their changes.
export function useStartup({ space, settings, activeTheme, setUser, report }: StartupInputs) {
  const { setWorkspace, projects } = space;
  const { setSidebarWidth, setMethodCasing, methodCasing, sidebarWidth } = settings;
  // Set while a copy of a stored list that could not be read is being made:
  // the list is written once the copy is kept, or once keeping it failed.
  const holdProjects = useRef(false);
  // Set while a copy under the backup key moves into a file, and after such
  // a move failed.
  const moving = useRef(false);
  // The state of the last write, whether it waits for the copy, and whether
  // its list is not stored for want of room.
  const last = useRef<{ state: PersistedState; held: boolean; unstored: boolean } | null>(null);
  // While storage is full: the wait before the list's next try, and whether
  // it is over.
  const full = useRef<{ wait: number; over: boolean; timer: ReturnType<typeof setTimeout> | null } | null>(null);
  // Set while the page goes away: the list is tried whatever the wait.
  const closing = useRef(false);
  const startTheme = useRef(activeTheme);
  // The list as the start-up load read it, until the first write. Unless
  // reading it repaired something, storage holds its very text, and writing
  // it again would only cost the page its time (a large list takes hundreds
  // of milliseconds to measure and write) while it draws its first screen.
  const loadedList = useRef<Project[] | null>(null);
  // The list the start-up load read, and whether a write has measured a list
  // since: the first change after the load prepares that write.
  const startList = useRef<Project[] | null>(null);
  const measured = useRef(false);
  const preparing = useRef(false);
  const pending = useRef<{ later: WriteLater<PersistedState>; write: (state: PersistedState) => void } | null>(null);

  // Writes the last state again unless a newer one waits anyway.
  const writeAgain = useRef((onlyHeld: boolean) => {
    const writer = pending.current;
    const again = last.current;
    if (!writer || !again || writer.later.pending() || (onlyHeld && !again.held)) return;
    writer.write(again.state);
  });

  // Before the first frame is painted: what the load sets is drawn in that
  // frame, so the home screen shows the stored projects at once instead of an
  // empty list one frame earlier.
  useLayoutEffect(() => {
    const stored = loadStoredState();
    if (stored.sidebarWidth !== undefined) setSidebarWidth(stored.sidebarWidth);
    if (stored.methodCasing !== undefined) setMethodCasing(stored.methodCasing);
    if (stored.unreadableProjects !== undefined) {
      holdProjects.current = true;
      void keepUnreadableList(stored.unreadableProjects).then((kept) => {
        holdProjects.current = false;
        report("projects-backup", kept);
        writeAgain.current(true);
      });
    }
    const loaded = stored.projects;
    if (loaded !== undefined) {
      loadedList.current = loaded;
      startList.current = loaded;
      setWorkspace({ projects: loaded, activeProjectId: stored.activeProjectId ?? "" });
    }
    if (stored.user !== undefined) setUser(stored.user);
    putThemeClass(startTheme.current);
  }, [setSidebarWidth, setMethodCasing, setWorkspace, setUser, report]);

  // Storing waits for a pause in the changes; whatever waits is stored at once
  // when the page is hidden or goes away, or when the shell closes the window.
  useEffect(() => {
    const stopWaiting = () => {
      if (full.current?.timer) clearTimeout(full.current.timer);
      full.current = null;
    };
    const sizes = listSizeMeasurer();
    // Once the wait is over the list is measured on a worker, and tried only
    // when it could fit; a list still too large waits twice as long again.
    const waitBeforeTry = (wait: number) => {
      stopWaiting();
      const next: NonNullable<typeof full.current> = { wait, over: false, timer: null };
      next.timer = setTimeout(() => {
        next.timer = null;
        const tryNow = (bytes: number | null) => {
          if (full.current !== next) return;
          if (bytes !== null && bytes > projectListRoom()) {
            waitBeforeTry(Math.min(wait * 2, FULL_RETRY_LONGEST_MS));
            return;
          }
          next.over = true;
          writeAgain.current(false);
        };
        const state = last.current?.state;
        if (state && sizes.available) void sizes.measure(state.projects).then(tryNow);
        else tryNow(null);
      }, wait);
      full.current = next;
    };
    const write = (state: PersistedState) => {
      const waited = full.current;
      const projectsLater = !closing.current && waited !== null && !waited.over;
      const asLoaded = loadedList.current === state.projects;
      loadedList.current = null;
      const projectsStored = asLoaded && !holdProjects.current && isStoredList(state.projects);
      const outcome = persistState({ ...state, holdProjects: holdProjects.current, projectsLater, projectsStored });
      const status = outcome.projects.status;
      // Storage holding the loaded list's very text, nothing was measured.
      if (!projectsStored && (status === "saved" || status === "trimmed" || status === "failed")) {
        measured.current = true;
      }
      const unstored = status === "waiting" || (outcome.projects.status === "failed" && outcome.projects.full);
      last.current = { state, held: status === "held", unstored };
      if (outcome.projects.status === "failed" && outcome.projects.full) {
        waitBeforeTry(waited ? Math.min(waited.wait * 2, FULL_RETRY_LONGEST_MS) : FULL_RETRY_FIRST_MS);
      } else if (status !== "waiting" && status !== "held" && status !== "skipped") stopWaiting();
      report("casing", outcome.casing);
      report("sidebar-width", outcome.sidebarWidth);
      if (!crowded(outcome.projects) || moving.current || !hasBackupCopy()) {
        report("projects", outcome.projects);
        return;
      }
      // A copy of an unreadable list under the backup key never takes the
      // room the projects need: it moves into a file, and the list is
      // written again whole.
      moving.current = true;
      void moveBackupToFile().then((moved) => {
        // A move that failed is not tried again in this session.
        moving.current = moved?.kept === "not-moved";
        if (moved) report("projects-backup", moved);
        if (moved?.kept === "moved") {
          // The room it gave back is tried at once.
          stopWaiting();
          writeAgain.current(false);
        } else report("projects", outcome.projects);
      });
    };
    // A write forced while the changes go on, as they do while a user types,
    // runs right after a keystroke's frame: the write (tens of milliseconds
    // for a large list) fills the pause before the next key instead of
    // holding it up.
    const later = writeLater<PersistedState>(write, {
      quietMs: PERSIST_QUIET_MS,
      maxWaitMs: PERSIST_MAX_WAIT_MS,
      between: afterNextFrame,
    });
    pending.current = { later, write };
    // What waits is stored at once, and a list that storage had no room for
    // is tried once more.
    const flush = () => {
      closing.current = true;
      try {
        if (later.pending()) later.flush();
        else if (last.current?.unstored) write(last.current.state);
      } finally {
        closing.current = false;
      }
    };
    const flushWhenHidden = () => {
      if (document.visibilityState === "hidden") flush();
    };
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", flushWhenHidden);
    const stopClose = onWindowClose(flush);
    return () => {
      window.removeEventListener("pagehide", flush);
      document.removeEventListener("visibilitychange", flushWhenHidden);
      stopClose();
      flush();
      stopWaiting();
      sizes.stop();
      pending.current = null;
    };
  }, [report]);

  useEffect(() => {
    pending.current?.later.schedule({ projects, methodCasing, sidebarWidth });
    const start = startList.current;
    if (start !== null && start !== projects && !measured.current && !preparing.current) {
      preparing.current = true;
      prepareFirstWrite(start, () => measured.current);
    }
  }, [projects, methodCasing, sidebarWidth]);
}
