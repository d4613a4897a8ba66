import { deepFreeze, plainEnvs } from "../test/builders";
import { normalizeEnvironments, normalizeFolder, normalizeProject, normalizeRequest } from "./normalize";
import { isEnabled, type KeyValue } from "./records";
import { ExactNumber } from "./variableValues";

const blank = { key: "", value: "", enabled: true };

describe("normalizeRequest", () => {
  it.each([
    ["a missing body type reads as json", {}, { bodyType: "json" }],
    ["an empty body type reads as json", { bodyType: "" }, { bodyType: "json" }],
    ["another body type stays", { bodyType: "form-data" }, { bodyType: "form-data" }],
    ["missing form lists get one blank row", {}, { formData: [blank], urlEncoded: [blank] }],
    ["a list of the wrong shape falls back to one blank row", { params: "a=1" }, { params: [blank] }],
    ["a number where text belongs becomes its text", { url: 42, id: 7 }, { url: "42", id: "7" }],
    ["an object where text belongs becomes empty", { body: { a: 1 } }, { body: "" }],
  ])("%s", (_label, input, expected) => {
    expect(normalizeRequest(input)).toMatchObject(expected);
  });

  // Only true turns a row on; whatever else is there stays as found, and a
  // missing flag is not written in.
  it.each<[string, Record<string, unknown>, boolean]>([
    ["a row without enabled", { key: "A", value: "1" }, false],
    ["a row whose enabled is text", { key: "A", value: "1", enabled: "true" }, false],
    ["a row whose enabled is a number", { key: "A", value: "1", enabled: 1 }, false],
    ["a row whose enabled is null", { key: "A", value: "1", enabled: null }, false],
    ["a disabled row", { key: "A", value: "1", enabled: false }, false],
    ["an enabled row", { key: "A", value: "1", enabled: true }, true],
  ])("%s is kept as found", (_label, row, on) => {
    for (const list of ["headers", "params", "formData", "urlEncoded"]) {
      const [normal] = normalizeRequest({ [list]: [row] })![list] as KeyValue[];
      expect(normal).toStrictEqual(row);
      expect(isEnabled(normal)).toBe(on);
    }
  });

  it("adds no headers or params that were missing and keeps unknown fields", () => {
    const normal = normalizeRequest({ method: "GET", timestamp: 3, response: { status: 200 } })!;
    expect(normal).not.toHaveProperty("headers");
    expect(normal).not.toHaveProperty("params");
    expect(normal).toMatchObject({ timestamp: 3, response: { status: 200 } });
  });

  it("answers nothing for a value that is not a record", () => {
    for (const junk of [null, 3, "GET", [], undefined]) expect(normalizeRequest(junk)).toBeNull();
  });

  it("reports what it had to replace, and only that", () => {
    const dropped = vi.fn();
    normalizeRequest({ method: "GET", url: "u", bodyType: "" }, dropped);
    expect(dropped).not.toHaveBeenCalled();
    normalizeRequest({ headers: [{ key: "A" }, 5] }, dropped);
    expect(dropped).toHaveBeenCalled();
  });
});

describe("normalizeProject and normalizeFolder", () => {
  it("normalises the whole tree and leaves the input unchanged", () => {
    const input = deepFreeze({
      id: "p",
      name: "P",
      collections: [
        { id: "f", name: "F", isOpen: true, folders: [{ id: "g", name: "G", requests: [{ method: "PUT" }] }] },
      ],
      history: [{ id: "h", method: "GET" }],
      environments: { Dev: { host: "x", port: 8080 } },
      activeEnv: "Dev",
    });
    const normal = normalizeProject(input)!;
    expect(normal.collections[0].requests).toEqual([]);
    expect(normal.collections[0].folders[0].requests[0]).toMatchObject({ method: "PUT", bodyType: "json" });
    expect(normal.collections[0].folders[0].folders).toEqual([]);
    expect(normal.history[0].bodyType).toBe("json");
    expect(plainEnvs(normal.environments)).toEqual({ Dev: { host: "x", port: 8080 } });
    expect(normal.activeEnv).toBe("Dev");
  });

  it.each([
    ["environments that are not a map are left out", { environments: [1] }, "environments"],
    ["an active environment that is not text is left out", { activeEnv: 3 }, "activeEnv"],
  ])("%s", (_label, fields, missing) => {
    expect(normalizeProject({ id: "p", name: "P", ...fields })).not.toHaveProperty(missing);
  });

  // A stored list may nest folders deeper than the engine's stack reaches.
  it("normalises folders 20,000 levels deep, reporting only what it replaced", () => {
    let inner: unknown = { name: "bottom", requests: [{ method: "GET" }], folders: "junk" };
    for (let level = 0; level < 20_000; level++) inner = { id: `0.${level}`, name: level, folders: [inner, 7] };
    const dropped = vi.fn();
    let folder = normalizeFolder(inner, dropped)!;
    let levels = 0;
    let whole = true;
    while (folder.name !== "bottom") {
      whole &&= folder.folders.length === 1 && folder.requests.length === 0 && folder.name === String(19_999 - levels);
      folder = folder.folders[0];
      levels++;
    }
    expect({ levels, whole }).toEqual({ levels: 20_000, whole: true });
    expect(folder.name).toBe("bottom");
    expect(folder.folders).toEqual([]);
    expect(folder.requests[0]).toMatchObject({ method: "GET", bodyType: "json" });
    // Each level drops the 7 beside its folder, and the bottom drops its junk.
    expect(dropped).toHaveBeenCalledTimes(20_001);
  });

  it("keeps a folder's id and open flag as they are", () => {
    expect(normalizeFolder({ id: "0.25", name: "F", isOpen: false })).toEqual({
      id: "0.25",
      name: "F",
      isOpen: false,
      requests: [],
      folders: [],
    });
  });
});

describe("normalizeEnvironments", () => {
  it("keeps names that look like object members as plain keys", () => {
    const input = JSON.parse('{"__proto__":{"constructor":"c","__proto__":"p"},"Dev":{"toString":"t"}}');
    const normal = normalizeEnvironments(input)!;
    expect([...normal.keys()]).toEqual(["__proto__", "Dev"]);
    expect([...normal.get("__proto__")!]).toEqual([
      ["constructor", "c"],
      ["__proto__", "p"],
    ]);
    expect(normal.get("Dev")!.get("toString")).toBe("t");
  });

  it("takes the Maps of an ordered read in their order and drops only environments that are not maps", () => {
    const exact = new ExactNumber("12345678901234567890");
    const input = new Map<string, unknown>([
      [
        "2",
        new Map<string, unknown>([
          ["10", "a"],
          ["1", 5],
          ["x", null],
          ["id", exact],
        ]),
      ],
      ["1", { b: "c" }],
      ["bad", "not a map"],
    ]);
    let dropped = 0;
    const normal = normalizeEnvironments(input, () => dropped++)!;
    expect([...normal.keys()]).toEqual(["2", "1"]);
    expect([...normal.get("2")!]).toEqual([
      ["10", "a"],
      ["1", 5],
      ["x", null],
      ["id", exact],
    ]);
    expect(dropped).toBe(1);
  });

  it("keeps every kind of value a script can store, as it is and without a report", () => {
    const variables = {
      list: [1, { a: "b" }],
      nothing: null,
      count: 3,
      on: true,
      off: false,
      region: "fra1",
      obj: { id: 7 },
    };
    const dropped = vi.fn();
    const normal = normalizeEnvironments(deepFreeze({ Dev: variables }), dropped)!;
    expect(Object.fromEntries(normal.get("Dev")!)).toStrictEqual(variables);
    expect(dropped).not.toHaveBeenCalled();
  });
});
