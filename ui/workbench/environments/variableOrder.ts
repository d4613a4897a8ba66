import type { Environment } from "../../store/records";

// A plain object lists names that look like array indices ("1", "10") before
// all others, in numeric order, whatever order they were set in. The editor
// therefore keeps its rows in an ordered list of names and only turns it into
// a map when handing it on.

// The rows to show: the names shown before, where they still exist, then any
// other names of the environment in its own order.
export function rowOrder(shown: readonly string[] | undefined, variables: Environment): string[] {
  const names = Object.keys(variables);
  if (!shown) return names;
  const present = new Set(names);
  const kept = shown.filter((name) => present.has(name));
  const seen = new Set(kept);
  return [...kept, ...names.filter((name) => !seen.has(name))];
}

export type Rename =
  | { outcome: "renamed"; order: string[]; variables: Environment }
  | { outcome: "unchanged" }
  | { outcome: "taken" };

// Renames the variable at `from` to `to` in its place. A name that another
// variable already has is refused, so two variables never merge into one.
export function renameInPlace(order: readonly string[], variables: Environment, from: string, to: string): Rename {
  const index = order.indexOf(from);
  if (index < 0 || !Object.hasOwn(variables, from) || from === to) return { outcome: "unchanged" };
  if (Object.hasOwn(variables, to)) return { outcome: "taken" };
  const next = order.slice();
  next[index] = to;
  // fromEntries defines own properties, so a name such as "__proto__" stays a
  // variable instead of replacing the map's prototype.
  const map: Environment = Object.fromEntries(next.map((name) => [name, name === to ? variables[from] : variables[name]]));
  return { outcome: "renamed", order: next, variables: map };
}
