import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";

const UI = join(import.meta.dirname, "..");

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((item) => {
    const path = join(dir, item.name);
    if (item.isDirectory()) return sources(path);
    return /\.(ts|tsx|js)$/.test(item.name) && !/\.test\.(ts|tsx)$/.test(item.name) ? [path] : [];
  });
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
