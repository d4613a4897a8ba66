// Resolves the capability against the permission manifests into the tables
// the shell checks: grants by command key, global scopes by plug-in.
import fs from "node:fs";
import path from "node:path";

export function loadManifests(dir) {
  const manifests = {};
  for (const file of fs
    .readdirSync(dir)
    .filter((f) => f.endsWith(".json"))
    .sort()) {
    const m = JSON.parse(fs.readFileSync(path.join(dir, file), "utf8"));
    manifests[m.name] = m;
  }
  return manifests;
}

// "core:path:default" -> ["core:path", "default"]; "fs:allow-home-read" -> ["fs", ...].
function split(identifier) {
  const at = identifier.lastIndexOf(":");
  if (at <= 0) throw new Error(`permission ${identifier} names no manifest`);
  return [identifier.slice(0, at), identifier.slice(at + 1)];
}

// The plug-in name of a manifest: "core:window" is "window".
const pluginOf = (manifest) => (manifest.startsWith("core:") ? manifest.slice(5) : manifest);

// A window or web-view pattern must be a glob the shell can read.
function checkPattern(p) {
  let depth = 0;
  for (const c of p) {
    if (c === "[") depth++;
    if (c === "]") depth--;
    if (depth < 0 || depth > 1) throw new Error(`window pattern ${p} does not parse`);
  }
  if (depth !== 0) throw new Error(`window pattern ${p} does not parse`);
}

export function resolveCapability(capability, manifests) {
  (capability.windows ?? []).forEach(checkPattern);
  (capability.webviews ?? []).forEach(checkPattern);
  const grant = {
    local: capability.local !== false,
    windows: capability.windows ?? [],
    webviews: capability.webviews ?? [],
  };
  const grants = new Map();
  const denials = new Map();
  const globalScopes = new Map();

  const leaves = [];
  const expand = (manifestName, id, seen) => {
    const m = manifests[manifestName];
    if (!m) throw new Error(`no permission manifest ${manifestName}`);
    const key = `${manifestName}:${id}`;
    if (seen.has(key)) throw new Error(`permission set ${key} contains itself`);
    if (id === "default") {
      for (const member of m.default) {
        // The core default set names full identifiers of other manifests.
        if (member.includes(":")) expand(...split(member), new Set([...seen, key]));
        else expand(manifestName, member, new Set([...seen, key]));
      }
    } else if (m.sets?.[id]) {
      for (const member of m.sets[id]) expand(manifestName, member, new Set([...seen, key]));
    } else if (m.permissions?.[id]) {
      leaves.push([manifestName, m.permissions[id]]);
    } else {
      throw new Error(`manifest ${manifestName} has no permission ${id}`);
    }
  };
  for (const identifier of capability.permissions) expand(...split(identifier), new Set());

  for (const [manifestName, p] of leaves) {
    const plugin = pluginOf(manifestName);
    const allow = p.commands?.allow ?? [];
    const deny = p.commands?.deny ?? [];
    const scope = p.scope ?? { allow: [], deny: [] };
    if (allow.length === 0 && deny.length === 0) {
      if ((scope.allow ?? []).length || (scope.deny ?? []).length) {
        const g = globalScopes.get(plugin) ?? { allow: [], deny: [] };
        g.allow.push(...(scope.allow ?? []));
        g.deny.push(...(scope.deny ?? []));
        globalScopes.set(plugin, g);
      }
      continue;
    }
    if ((scope.allow ?? []).length || (scope.deny ?? []).length) {
      throw new Error(`${manifestName}: command scopes are not used by this program`);
    }
    for (const c of allow) {
      const k = `plugin:${plugin}|${c}`;
      grants.set(k, [...(grants.get(k) ?? []), grant]);
    }
    for (const c of deny) {
      const k = `plugin:${plugin}|${c}`;
      denials.set(k, [...(denials.get(k) ?? []), grant]);
    }
  }
  const sorted = (m) => new Map([...m.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
  return { grants: sorted(grants), denials: sorted(denials), globalScopes, grant };
}
