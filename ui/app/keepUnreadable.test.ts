import { DATA_FOLDER, nativeFiles } from "../native/testing";
import { STORAGE_KEYS } from "../store/storage";
import { fileTimeStamp, keepUnreadableList, moveBackupToFile } from "./keepUnreadable";

const AT = new Date(Date.UTC(2025, 0, 2, 3, 4, 5, 678));

// Fills local storage to its limit, so that no copy fits under a key.
function noRoom() {
  localStorage.setItem("filler", "z".repeat(5_000_000 - "filler".length));
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  window.__QUORVELL__ = undefined;
});

it("file names carry the UTC time to the millisecond", () => {
  expect(fileTimeStamp(AT)).toBe("20250102T030405.678Z");
});

describe("keeping a stored list that could not be read", () => {
  const text = "[{broken";
  const unreadableFile = `${DATA_FOLDER}/quorvell-projects-unreadable-20250102T030405.678Z.json`;

  it.each([
    ["a free key with room takes the copy", () => {}, undefined, { kept: "key" }, text, {}],
    [
      "the same copy under the key is not made again",
      () => localStorage.setItem(STORAGE_KEYS.projectsBackup, text),
      "disk full",
      { kept: "key" },
      text,
      {},
    ],
    [
      "an earlier copy under the key is never replaced",
      () => localStorage.setItem(STORAGE_KEYS.projectsBackup, "earlier"),
      undefined,
      { kept: "file", path: unreadableFile },
      "earlier",
      { [unreadableFile]: text },
    ],
    [
      "without room in local storage, a file",
      noRoom,
      undefined,
      { kept: "file", path: unreadableFile },
      null,
      { [unreadableFile]: text },
    ],
    [
      "without room and without the file, nowhere",
      noRoom,
      "disk full",
      { kept: "nowhere", error: "disk full" },
      null,
      {},
    ],
  ])("%s", async (_label, arrange, writeError, kept, underKey, inFiles) => {
    arrange();
    const files = nativeFiles(writeError);
    await expect(keepUnreadableList(text, AT)).resolves.toEqual(kept);
    expect(localStorage.getItem(STORAGE_KEYS.projectsBackup)).toBe(underKey);
    expect(Object.fromEntries(files)).toEqual(inFiles);
  });

  it("without the native side the copy is nowhere, and says why", async () => {
    noRoom();
    await expect(keepUnreadableList(text, AT)).resolves.toMatchObject({
      kept: "nowhere",
      error: expect.stringMatching(/bridge/),
    });
  });
});

describe("moving a copy under the backup key into a file", () => {
  const movedFile = `${DATA_FOLDER}/quorvell-projects-backup-20250102T030405.678Z.json`;

  it("the key goes once the file holds the copy", async () => {
    localStorage.setItem(STORAGE_KEYS.projectsBackup, "earlier");
    const files = nativeFiles();
    await expect(moveBackupToFile(AT)).resolves.toEqual({ kept: "moved", path: movedFile });
    expect(Object.fromEntries(files)).toEqual({ [movedFile]: "earlier" });
    expect(localStorage.getItem(STORAGE_KEYS.projectsBackup)).toBeNull();
  });

  it("the key stays when the file cannot be written", async () => {
    localStorage.setItem(STORAGE_KEYS.projectsBackup, "earlier");
    nativeFiles("disk full");
    await expect(moveBackupToFile(AT)).resolves.toEqual({ kept: "not-moved", error: "disk full" });
    expect(localStorage.getItem(STORAGE_KEYS.projectsBackup)).toBe("earlier");
  });

  it("nothing to move is no move", async () => {
    const files = nativeFiles();
    await expect(moveBackupToFile(AT)).resolves.toBeNull();
    expect(files.size).toBe(0);
  });
});
