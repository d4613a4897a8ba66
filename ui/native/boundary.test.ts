import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import ts from "typescript";

const UI = join(import.meta.dirname, "..");

function allSources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((item) => {
    const path = join(dir, item.name);
    if (item.isDirectory()) return allSources(path);
    return /\.(ts|tsx|js)$/.test(item.name) ? [path] : [];
  });
}

const isTest = (path: string) => /\.test\.(ts|tsx)$/.test(path);

function sources(dir: string): string[] {
  return allSources(dir).filter((path) => !isTest(path));
}

// Only ui/native may reach the native side, so that every call can be
// replaced in tests and checked in one place.
it("no page code outside ui/native touches the bridge global", () => {
  const offenders = sources(UI)
    .filter((path) => !relative(UI, path).startsWith("native"))
    .filter((path) => readFileSync(path, "utf8").includes("__QUORVELL__"))
    .map((path) => relative(UI, path));
  expect(offenders).toEqual([]);
});

// The page's layers, lowest first. A file may import from its own layer and
// the layers below it, never from one above, so each layer can be read,
// tested and changed knowing only what lies beneath it:
// - store: records, normalizers and pure operations; it knows nothing of the
//   native side or of React views.
// - native: the calls across the bridge; it may use the store's records.
// - view kit: widgets, dialogs, notices, home and settings screens.
// - workbench: the request editor, send flow, response view and navigation;
//   beside it on the same level, account: sign-in, the account page and the
//   notices feed. Neither imports the other.
// - app: the root view and the hooks that hold its state.
// The files at the root of ui/ (the entry, the root view) are the app's.
const LAYERS = [["store"], ["native"], ["view kit"], ["workbench", "account"], ["app"]] as const;
type Layer = (typeof LAYERS)[number][number];
const level = (layer: Layer) => LAYERS.findIndex((layers) => (layers as readonly string[]).includes(layer));

const FOLDERS: Record<string, Layer> = {
  store: "store",
  native: "native",
  shell: "view kit",
  workbench: "workbench",
  account: "account",
  app: "app",
};

// Test support (ui/test) stands beside the layers: it builds the store's
// records, so it may import the store only, and only tests and test helpers
// (files named testing.ts or testing.tsx, or under a testing folder) may
// import it. Shipped code imports neither tests nor test helpers.
const TEST_SUPPORT = "test support";

function layerOf(path: string): Layer | typeof TEST_SUPPORT | null {
  const parts = relative(UI, path).split(sep);
  if (parts[0] === "..") return null;
  if (parts.length === 1) return "app";
  if (parts[0] === "test") return TEST_SUPPORT;
  return FOLDERS[parts[0]!] ?? null;
}

const isTestHelper = (path: string) =>
  /(^|[\\/])testing\.(ts|tsx)$/.test(path) || relative(UI, path).split(sep).slice(0, -1).includes("testing");
const isTestCode = (path: string) => isTest(path) || isTestHelper(path) || layerOf(path) === TEST_SUPPORT;

// Every module name a source names: static imports and re-exports (types
// included), import() calls and import types, workers and assets loaded by
// `new URL(name, import.meta.url)`, and the modules a test replaces or loads
// through vi.mock and its kin. A name that is not written out as a string
// cannot be checked and is returned as null.
function importedNames(fileName: string, text: string): (string | null)[] {
  const file = ts.createSourceFile(fileName, text, ts.ScriptTarget.Latest, false);
  const names: (string | null)[] = [];
  const literal = (node: ts.Node | undefined) =>
    node && (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) ? node.text : null;
  const isImportMetaUrl = (node: ts.Node | undefined) =>
    !!node &&
    ts.isPropertyAccessExpression(node) &&
    node.name.text === "url" &&
    ts.isMetaProperty(node.expression) &&
    node.expression.keywordToken === ts.SyntaxKind.ImportKeyword;
  const visit = (node: ts.Node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier) {
      names.push(literal(node.moduleSpecifier));
    } else if (ts.isImportTypeNode(node)) {
      names.push(ts.isLiteralTypeNode(node.argument) ? literal(node.argument.literal) : null);
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) {
      names.push(literal(node.arguments[0]));
    } else if (
      ts.isCallExpression(node) &&
      ts.isPropertyAccessExpression(node.expression) &&
      ts.isIdentifier(node.expression.expression) &&
      node.expression.expression.text === "vi" &&
      ["mock", "doMock", "unmock", "doUnmock", "importActual", "importMock"].includes(node.expression.name.text)
    ) {
      names.push(literal(node.arguments[0]));
    } else if (
      ts.isNewExpression(node) &&
      ts.isIdentifier(node.expression) &&
      node.expression.text === "URL" &&
      isImportMetaUrl(node.arguments?.[1])
    ) {
      names.push(literal(node.arguments![0]));
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return names;
}

// The file or folder a relative name stands for, or null for a package.
function target(from: string, name: string): string | null {
  if (!name.startsWith(".")) return null;
  const path = join(dirname(from), name.replace(/\?.*$/, ""));
  for (const candidate of [path, ...[".ts", ".tsx", ".js"].map((ending) => path + ending)]) {
    if (existsSync(candidate)) return candidate;
  }
  return path;
}

interface Edge {
  from: string;
  to: string;
}

function edges(): Edge[] {
  return allSources(UI).flatMap((from) =>
    importedNames(from, readFileSync(from, "utf8")).flatMap((name) => {
      if (name === null) return [{ from, to: "(a name that is not a plain string)" }];
      const to = target(from, name);
      return to === null ? [] : [{ from, to }];
    }),
  );
}

const shown = ({ from, to }: Edge) => `${relative(UI, from)} -> ${relative(UI, to)}`;

function allowed(from: string, to: string): boolean {
  const own = layerOf(from);
  const other = layerOf(to);
  // Names outside ui/ are not the page's; there are none today.
  if (other === null) return true;
  if (other === TEST_SUPPORT) return isTestCode(from);
  if (own === TEST_SUPPORT) return other === "store";
  if (own === null) return false;
  return own === other || level(other) < level(own);
}

it("every page source belongs to a layer", () => {
  expect(
    allSources(UI)
      .filter((path) => layerOf(path) === null)
      .map((path) => relative(UI, path)),
  ).toEqual([]);
});

it("no page source imports from a layer above its own", () => {
  const upward = edges().filter(({ from, to }) => !allowed(from, to));
  expect(upward.map(shown)).toEqual([]);
});

it("shipped page code imports no test and no test helper", () => {
  const intoTests = edges().filter(({ from, to }) => !isTestCode(from) && existsSync(to) && isTestCode(to));
  expect(intoTests.map(shown)).toEqual([]);
});

// The folders of `root` that reach themselves again through others, each
// cycle as the imports that make it. A file directly in `root` counts as a
// folder of its own.
function folderCycles(root: string, links: Edge[]): string[][] {
  const folderOf = (path: string) => {
    const first = relative(root, path).split(sep)[0]!;
    return existsSync(join(root, first)) && statSync(join(root, first)).isDirectory()
      ? first
      : first.replace(/\.\w+$/, "");
  };
  const inside = (path: string) => !relative(root, path).startsWith("..");
  const between = links
    .filter(({ from, to }) => inside(from) && inside(to))
    .map((link) => ({ ...link, a: folderOf(link.from), b: folderOf(link.to) }))
    .filter(({ a, b }) => a !== b);
  const next = new Map<string, Set<string>>();
  for (const { a, b } of between) next.set(a, (next.get(a) ?? new Set()).add(b));
  // Tarjan's strongly connected components over the folder graph.
  let counter = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const groups: Set<string>[] = [];
  const connect = (folder: string) => {
    index.set(folder, counter);
    low.set(folder, counter++);
    stack.push(folder);
    onStack.add(folder);
    for (const other of next.get(folder) ?? []) {
      if (!index.has(other)) {
        connect(other);
        low.set(folder, Math.min(low.get(folder)!, low.get(other)!));
      } else if (onStack.has(other)) low.set(folder, Math.min(low.get(folder)!, index.get(other)!));
    }
    if (low.get(folder) === index.get(folder)) {
      const group = new Set<string>();
      let member: string;
      do {
        member = stack.pop()!;
        onStack.delete(member);
        group.add(member);
      } while (member !== folder);
      if (group.size > 1) groups.push(group);
    }
  };
  for (const folder of [...next.keys()].sort()) if (!index.has(folder)) connect(folder);
  return groups.map((group) =>
    between
      .filter(({ a, b }) => group.has(a) && group.has(b))
      .map((link) => `${link.a} -> ${link.b}: ${relative(root, link.from)} -> ${relative(root, link.to)}`),
  );
}

// A folder of the workbench that reaches itself through others cannot be
// understood, tested or moved on its own; what they share belongs lower.
it("no folders of the workbench import each other in a circle", () => {
  expect(folderCycles(join(UI, "workbench"), edges())).toEqual([]);
});

describe("the layer rule", () => {
  it.each([
    ["store/a.ts", "native/b.ts", false],
    ["native/a.ts", "store/b.ts", true],
    ["shell/a.tsx", "app/b.ts", false],
    ["workbench/a.ts", "account/b.ts", false],
    ["account/a.ts", "shell/b.tsx", true],
    ["App.tsx", "workbench/a/b.tsx", true],
    ["store/a.test.ts", "test/builders.ts", true],
    ["workbench/send/testing/builders.ts", "test/builders.ts", true],
    ["store/a.ts", "test/builders.ts", false],
    ["test/builders.ts", "native/bridge.ts", false],
  ])("%s -> %s is allowed: %s", (from, to, expected) => {
    expect(allowed(join(UI, from), join(UI, to))).toBe(expected);
  });
});

describe("the import reader", () => {
  it.each([
    ["a static import", `import { a } from "./a";`, ["./a"]],
    ["a type import and a bare one", `import type { A } from "../b";\nimport "./c.css";`, ["../b", "./c.css"]],
    ["a re-export", `export { a } from "./a";\nexport * from "./b";`, ["./a", "./b"]],
    ["an import() call", `const m = await import("./lazy");`, ["./lazy"]],
    ["an import type", `let m: typeof import("./kind");`, ["./kind"]],
    ["a worker by URL", `new Worker(new URL("./work.js", import.meta.url));`, ["./work.js"]],
    [
      "a module a test replaces",
      `vi.mock("./dep", () => ({}));\nawait vi.importActual("./real");`,
      ["./dep", "./real"],
    ],
    ["a name that is not a plain string", "const m = await import(`./${name}`);", [null]],
    ["a URL that is not the module's own", `new URL("./x", base);`, []],
    ["names in comments and strings", `// import "./no";\nconst text = 'from "./no"';`, []],
  ])("finds %s", (_what, text, expected) => {
    expect(importedNames("case.ts", text)).toEqual(expected);
  });

  it("names each circle of folders by the imports that close it", () => {
    const root = join(UI, "workbench");
    const at = (path: string) => join(root, path);
    const links = [
      { from: at("send/a.ts"), to: at("code/b.ts") },
      { from: at("code/b.ts"), to: at("send/c.ts") },
      { from: at("send/a.ts"), to: at("types") },
      { from: at("status/d.ts"), to: at("send/a.ts") },
    ];
    expect(folderCycles(root, links)).toEqual([
      ["send -> code: send/a.ts -> code/b.ts", "code -> send: code/b.ts -> send/c.ts"],
    ]);
  });
});
