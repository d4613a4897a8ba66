#!/usr/bin/env node
// Build-time generator: reads configuration/*.json and the page build folder
// and writes the C++ of build_app_context and the asset table into the build
// tree. Usage:
//   node gen_context.mjs --config FILE --dist DIR --out DIR [--define NAME=VALUE]...
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { buildPerfectHash, slotOf } from "./chd.mjs";
import { decodePng } from "./png.mjs";
import { cppString, rawJson, writeIfChanged } from "./emit.mjs";
import { loadManifests, resolveCapability } from "./resolve.mjs";

function parseArgs(argv) {
  const args = { defines: {} };
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`missing value after ${flag}`);
    if (flag === "--define") {
      const eq = value.indexOf("=");
      args.defines[value.slice(0, eq)] = value.slice(eq + 1);
    } else args[flag.replace(/^--/, "")] = value;
  }
  for (const need of ["config", "dist", "out"]) {
    if (!args[need]) throw new Error(`--${need} is required`);
  }
  return args;
}

// "${NAME}" in any text of the configuration is replaced by a build setting.
function substitute(value, defines) {
  if (typeof value === "string") {
    return value.replace(/\$\{([A-Z0-9_]+)\}/g, (_, name) => {
      if (!(name in defines)) throw new Error(`build setting ${name} is not defined`);
      return defines[name];
    });
  }
  if (Array.isArray(value)) return value.map((v) => substitute(v, defines));
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, substitute(v, defines)]));
  }
  return value;
}

const snake = (key) => key.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());

// Keys of a window definition, with the kind of C++ member each one fills.
const WINDOW_KEYS = {
  string: ["label", "url", "title", "titleBarStyle", "scrollBarStyle"],
  optString: ["userAgent", "windowClassname", "theme", "tabbingIdentifier",
    "additionalBrowserArgs", "parent", "proxyUrl", "backgroundColor", "backgroundThrottling",
    "dataDirectory", "dataStoreIdentifier"],
  number: ["width", "height"],
  optNumber: ["minWidth", "minHeight", "maxWidth", "maxHeight", "x", "y"],
  bool: ["create", "transparent", "dragDropEnabled", "resizable", "maximizable", "minimizable", "closable",
    "focus", "focusable", "visible", "decorations", "shadow", "allowLinkPreview", "center",
    "fullscreen", "maximized", "alwaysOnBottom", "alwaysOnTop", "visibleOnAllWorkspaces",
    "contentProtected", "skipTaskbar", "hiddenTitle", "acceptFirstMouse", "incognito",
    "zoomHotkeysEnabled", "browserExtensionsEnabled", "useHttpsScheme", "javascriptDisabled",
    "disableInputAccessoryView"],
  optBool: ["preventOverflow", "devtools"],
  optJson: ["trafficLightPosition", "windowEffects"],
};

function emitWindow(def) {
  const lines = ["  {", "    WindowConfig w;"];
  for (const [key, value] of Object.entries(def)) {
    const kind = Object.keys(WINDOW_KEYS).find((k) => WINDOW_KEYS[k].includes(key));
    if (!kind) throw new Error(`unknown window key ${key}`);
    const expected = { string: "string", optString: "string", number: "number",
      optNumber: "number", bool: "boolean", optBool: "boolean" }[kind];
    if (expected && typeof value !== expected) throw new Error(`window key ${key} must be a ${expected}`);
    let literal;
    if (kind === "optJson") literal = `nlohmann::json::parse(${rawJson(value)})`;
    else if (expected === "string") {
      // The reader of the title bar style ignores case.
      literal = cppString(key === "titleBarStyle" ? value.toLowerCase() : value);
    } else literal = String(value);
    lines.push(`    w.${snake(key)} = ${literal};`);
  }
  lines.push("    c.windows.push_back(std::move(w));", "  }");
  return lines.join("\n");
}

function listFiles(dir, base = dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...listFiles(full, base));
    else if (entry.isFile()) out.push("/" + path.relative(base, full).split(path.sep).join("/"));
  }
  return out.sort();
}

function compress(bytes) {
  return zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_LGWIN]: 22,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
}

const isScript = (p) => /\.(m?js)$/.test(p);

function buildAssets(distDir, outDir) {
  if (!fs.existsSync(path.join(distDir, "index.html"))) {
    throw new Error(`${distDir} holds no index.html: build the page first`);
  }
  const paths = listFiles(distDir);
  const phf = buildPerfectHash(paths);
  const blobs = [];
  let offset = 0;
  const entries = phf.order.map((i) => {
    const p = paths[i];
    const raw = fs.readFileSync(path.join(distDir, p.slice(1)));
    const packed = compress(raw);
    // Each stream starts on its own 16-byte boundary so offsets stay aligned.
    const pad = (16 - (offset % 16)) % 16;
    if (pad) blobs.push(Buffer.alloc(pad));
    offset += pad;
    const entry = { path: p, offset, length: packed.length, raw };
    blobs.push(packed);
    offset += packed.length;
    return entry;
  });
  // The generator checks its own table with the lookup the program performs.
  entries.forEach((e, slot) => {
    if (slotOf(phf.key, phf.displacements, entries.length, e.path) !== slot) {
      throw new Error(`perfect hash misplaces ${e.path}`);
    }
  });
  const hashes = entries.filter((e) => isScript(e.path)).map((e) =>
    `'sha256-${crypto.createHash("sha256").update(e.raw).digest("base64")}'`);
  writeIfChanged(path.join(outDir, "assets.bin"), Buffer.concat(blobs));
  return { phf, entries, hashes, packedTotal: offset };
}

function emitAssets(assets, outDir) {
  const binPath = path.join(outDir, "assets.bin");
  writeIfChanged(path.join(outDir, "assets.S"), [
    "/* Generated: the page's compressed files in read-only data. */",
    '.section .rodata.quorvell_assets,"a"',
    ".global quorvell_asset_blob",
    ".balign 16",
    "quorvell_asset_blob:",
    `.incbin ${JSON.stringify(binPath)}`,
    ".byte 0",
    '.section .note.GNU-stack,"",@progbits',
    "",
  ].join("\n"));
  const { phf, entries, hashes } = assets;
  const pageKey = 0x5061676548617368n; // a key of its own for the empty per-page map
  return `
extern "C" const std::uint8_t quorvell_asset_blob[];

namespace {

const AssetEntry kAssetEntries[] = {
${entries.map((e) => `    {${cppString(e.path)}, {quorvell_asset_blob + ${e.offset}, ${e.length}}},`).join("\n")}
};

constexpr Displacement kAssetDisplacements[] = {
${phf.displacements.map(([d1, d2]) => `    {${d1}u, ${d2}u},`).join("\n")}
};

constexpr ScriptHash kGlobalScriptHashes[] = {
${hashes.map((h) => `    {ScriptHash::Kind::Script, ${cppString(h)}},`).join("\n")}
};

const AssetTable kAssetTable{
    {0x${phf.key.toString(16)}ULL, kAssetDisplacements, kAssetEntries},
    kGlobalScriptHashes,
    {0x${pageKey.toString(16)}ULL, {}, {}},
};

} // namespace

const AssetTable& embedded_assets() { return kAssetTable; }
`;
}

function emitIcon(configDir, iconPath) {
  const { width, height, rgba } = decodePng(fs.readFileSync(path.join(configDir, iconPath)));
  if (width !== 32 || height !== 32) throw new Error(`${iconPath} must be 32 x 32 pixels`);
  const rows = [];
  for (let i = 0; i < rgba.length; i += 32) rows.push("    " + Array.from(rgba.subarray(i, i + 32)).join(",") + ",");
  return `
namespace {
constexpr std::uint8_t kWindowIconRgba[${rgba.length}] = {
${rows.join("\n")}
};
} // namespace
`;
}

// The manifests go in as JSON text that the program reads once; the resolved
// table goes in as rows of key and grant count (all grants here are alike).
function emitAuthority(configDir) {
  const manifests = loadManifests(path.join(configDir, "permissions"));
  const capability = JSON.parse(fs.readFileSync(path.join(configDir, "capabilities/default.json"), "utf8"));
  const resolved = resolveCapability(capability, manifests);
  const rows = (table) => [...table.entries()].map(([k, list]) => `      {${cppString(k)}, ${list.length}},`).join("\n");
  const g = resolved.grant;
  const grantCount = [...resolved.grants.values()].reduce((n, l) => n + l.length, 0);
  const scopes = Object.fromEntries(resolved.globalScopes);
  return {
    summary: `${resolved.grants.size} command keys, ${grantCount} grants`,
    cpp: `
namespace {

struct KeyGrants {
  const char* key;
  int count;
};

} // namespace

AccessAuthority build_access_authority() {
  AccessAuthority authority;
  const auto manifests = nlohmann::json::parse(${rawJson(manifests)});
  for (const auto& [name, m] : manifests.items()) {
    PermissionManifest manifest;
    manifest.default_set = m.at("default").get<std::vector<std::string>>();
    for (const auto& [id, p] : m.at("permissions").items()) {
      Permission permission;
      if (p.contains("commands")) {
        permission.allow_commands = p["commands"].value("allow", std::vector<std::string>{});
        permission.deny_commands = p["commands"].value("deny", std::vector<std::string>{});
      }
      if (p.contains("scope")) {
        permission.allow_scope = p["scope"].value("allow", std::vector<nlohmann::json>{});
        permission.deny_scope = p["scope"].value("deny", std::vector<nlohmann::json>{});
      }
      manifest.permissions.emplace(id, std::move(permission));
    }
    for (const auto& [id, members] : m.at("sets").items()) {
      manifest.sets.emplace(id, members.get<std::vector<std::string>>());
    }
    authority.manifests.emplace(name, std::move(manifest));
  }

  const CommandGrant grant{${g.local ? "CommandGrant::Context::Local" : "CommandGrant::Context::Remote"}, "",
                           {${g.windows.map(cppString).join(", ")}},
                           {${g.webviews.map(cppString).join(", ")}},
                           std::nullopt};
  static const KeyGrants kGrants[] = {
${rows(resolved.grants)}
  };
  // Inserted one key at a time, in ascending key order.
  for (const auto& row : kGrants) {
    authority.resolved.grants.emplace(row.key, std::vector<CommandGrant>(static_cast<std::size_t>(row.count), grant));
  }
${[...resolved.denials.entries()].map(([k, l]) => `  authority.resolved.denials.emplace(${cppString(k)}, std::vector<CommandGrant>(${l.length}, grant));`).join("\n")}
  const auto scopes = nlohmann::json::parse(${rawJson(scopes)});
  for (const auto& [plugin, scope] : scopes.items()) {
    authority.resolved.global_scopes.emplace(
        plugin, AccessScope{scope.at("allow").get<std::vector<nlohmann::json>>(),
                            scope.at("deny").get<std::vector<nlohmann::json>>()});
  }
  authority.resolved.checks_program_commands = false;
  return authority;
}
`,
  };
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const configDir = path.dirname(path.resolve(args.config));
  const config = substitute(JSON.parse(fs.readFileSync(args.config, "utf8")), args.defines);
  // A test build may point the base address at a fake service on loopback
  // (the build admits plain http only there and only for test builds); the
  // update feed under it is then plain http too, which the updater refuses
  // unless told.
  const base = args.defines.QUORVELL_SERVER_BASE_URL ?? "";
  if (/^http:\/\/127\.0\.0\.1:\d+$/.test(base) && config.plugins?.updater) {
    config.plugins.updater.dangerousInsecureTransportProtocol = true;
  }
  fs.mkdirSync(args.out, { recursive: true });

  new URL(config.build.devUrl); // a development address that does not parse stops the build
  const app = config.app;
  const windows = app.windows.map(emitWindow).join("\n");
  const icon32 = config.bundle.icon.find((p) => p.endsWith("32x32.png"));
  const assets = buildAssets(path.resolve(args.dist), args.out);
  const pkg = config.package ?? {};
  const authority = emitAuthority(configDir);

  const cpp = `// Generated by tools/gen_context from configuration/ and the page build. Do not edit.
#include <cstdint>
#include <stdexcept>

#include "context/application_context.hpp"

namespace quorvell {
${emitAssets(assets, args.out)}
${emitIcon(configDir, icon32)}

// The packaging step may overwrite this record in the built file, so it has a
// section of its own and is read through an external name, never folded.
extern "C" {
__attribute__((section(".quorvell_package_kind"), used))
PackageKindMarker quorvell_package_kind_marker{${cppString(config.bundle.packageKind ?? "")}, ${Buffer.byteLength(config.bundle.packageKind ?? "")}};
}

const PackageKindMarker& package_kind_marker() { return quorvell_package_kind_marker; }
${authority.cpp}

ApplicationContext build_app_context() {
  ApplicationContext ctx;
  AppConfig& c = ctx.config;
  c.product_name = ${cppString(config.productName)};
  c.version = ${cppString(config.version)};
  c.identifier = ${cppString(config.identifier)};
${windows}
  c.with_global_api = ${Boolean(app.withGlobalApi)};
  c.macos_private_api = ${Boolean(app.macOSPrivateApi)};
  c.enable_gtk_app_id = ${Boolean(app.enableGtkAppId)};
  ${app.security?.csp ? `c.security.csp = ${cppString(app.security.csp)};` : "// No content security policy is configured."}
  c.security.freeze_prototype = ${Boolean(app.security?.freezePrototype)};
  c.build.dev_url = ${cppString(config.build.devUrl)};
  c.build.frontend_dist = ${cppString(config.build.frontendDist)};
  c.bundle.active = ${Boolean(config.bundle.active)};
  c.bundle.targets = {${(config.bundle.targets ?? []).map(cppString).join(", ")}};
  c.bundle.icons = {${config.bundle.icon.map(cppString).join(", ")}};
  c.plugins = nlohmann::json::parse(${rawJson(config.plugins ?? {})});
  ctx.assets = &embedded_assets();

  auto version = parse_semver(${cppString(config.version)});
  if (!version) throw std::runtime_error(version.error().message);
  ctx.package = PackageInfo{${cppString(config.productName)}, std::move(*version),
                            ${cppString(pkg.authors ?? "")}, ${cppString(pkg.description ?? "")},
                            ${cppString(pkg.crateName ?? "")}};
  ctx.default_window_icon = WindowIcon{kWindowIconRgba, 32, 32};
  ctx.authority = build_access_authority();
  return ctx;
}

} // namespace quorvell
`;
  writeIfChanged(path.join(args.out, "generated_context.cpp"), cpp);
  const raw = assets.entries.reduce((n, e) => n + e.raw.length, 0);
  console.log(`gen_context: ${assets.entries.length} page files, ${raw} bytes packed into ${assets.packedTotal}; ${authority.summary}`);
}

main();
