#!/usr/bin/env node
// Build-time generator: reads configuration/*.json and the page build folder
// and writes, into the build tree only, the data that src/context reads:
// tables and constants of the types in context/app_data.hpp, the identity
// header context/app_identity.hpp and the packed page. It writes no logic.
// Usage:
//   node gen_context.mjs --config FILE --dist DIR --out DIR [--define NAME=VALUE]...
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { buildPerfectHash, slotOf } from "./chd.mjs";
import { decodePng } from "./png.mjs";
import { cppView, rawJson, writeIfChanged } from "./emit.mjs";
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

// A list of constants: an array named `name` when it has items, and the
// expression that refers to it (an empty span when it has none, as C++ has no
// empty arrays).
function constants(name, type, items) {
  if (items.length === 0) return { decl: "", ref: "{}" };
  return {
    decl: `constexpr ${type} ${name}[] = {\n${items.map((i) => `    ${i},`).join("\n")}\n};\n`,
    ref: name,
  };
}

// A window definition goes in as the JSON object of the keys it sets; the
// program's reader knows the keys and their kinds.
function windowJson(def) {
  if (!def || typeof def !== "object" || Array.isArray(def)) throw new Error("a window definition must be an object");
  return rawJson(def);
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
  const hashes = entries
    .filter((e) => isScript(e.path))
    .map((e) => `'sha256-${crypto.createHash("sha256").update(e.raw).digest("base64")}'`);
  writeIfChanged(path.join(outDir, "assets.bin"), Buffer.concat(blobs));
  return { phf, entries, hashes, packedTotal: offset };
}

function emitAssets(assets, outDir) {
  const binPath = path.join(outDir, "assets.bin");
  writeIfChanged(
    path.join(outDir, "assets.S"),
    [
      "/* Generated: the page's compressed files in read-only data. */",
      '.section .rodata.quorvell_assets,"a"',
      ".global quorvell_asset_blob",
      ".balign 16",
      "quorvell_asset_blob:",
      `.incbin ${JSON.stringify(binPath)}`,
      ".byte 0",
      '.section .note.GNU-stack,"",@progbits',
      "",
    ].join("\n"),
  );
  const { phf, entries, hashes } = assets;
  const pageKey = 0x5061676548617368n; // a key of its own for the empty per-page map
  return `
extern "C" const std::uint8_t quorvell_asset_blob[];

namespace {

const AssetEntry kAssetEntries[] = {
${entries.map((e) => `    {${cppView(e.path)}, {quorvell_asset_blob + ${e.offset}, ${e.length}}},`).join("\n")}
};

constexpr Displacement kAssetDisplacements[] = {
${phf.displacements.map(([d1, d2]) => `    {${d1}u, ${d2}u},`).join("\n")}
};

constexpr ScriptHash kGlobalScriptHashes[] = {
${hashes.map((h) => `    {ScriptHash::Kind::Script, ${cppView(h)}},`).join("\n")}
};

} // namespace

const AssetTable kAssets{
    {0x${phf.key.toString(16)}ULL, kAssetDisplacements, kAssetEntries},
    kGlobalScriptHashes,
    {0x${pageKey.toString(16)}ULL, {}, {}},
};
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
  const rows = (table) => [...table.entries()].map(([k, list]) => `{${cppView(k)}, ${list.length}}`);
  const g = resolved.grant;
  const grantCount = [...resolved.grants.values()].reduce((n, l) => n + l.length, 0);
  const scopes = Object.fromEntries(resolved.globalScopes);
  const lists = {
    windows: constants("kGrantWindows", "std::string_view", g.windows.map(cppView)),
    webviews: constants("kGrantWebviews", "std::string_view", g.webviews.map(cppView)),
    // Ascending key order, as the resolver keeps them.
    grants: constants("kGrants", "KeyGrantCount", rows(resolved.grants)),
    denials: constants("kDenials", "KeyGrantCount", rows(resolved.denials)),
  };
  return {
    summary: `${resolved.grants.size} command keys, ${grantCount} grants`,
    decls: Object.values(lists)
      .map((l) => l.decl)
      .join(""),
    init: `{
        ${rawJson(manifests)},
        ${Boolean(g.local)},
        ${lists.windows.ref},
        ${lists.webviews.ref},
        ${lists.grants.ref},
        ${lists.denials.ref},
        ${rawJson(scopes)},
    }`,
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
  const icon32 = config.bundle.icon.find((p) => p.endsWith("32x32.png"));
  const assets = buildAssets(path.resolve(args.dist), args.out);
  const pkg = config.package ?? {};
  const authority = emitAuthority(configDir);
  const windows = constants("kWindows", "std::string_view", app.windows.map(windowJson));
  const targets = constants("kBundleTargets", "std::string_view", (config.bundle.targets ?? []).map(cppView));
  const icons = constants("kBundleIcons", "std::string_view", config.bundle.icon.map(cppView));

  const identity = `// Generated by tools/build/gen_context from configuration/app.json. Do not edit.
// The program's name and version, for code that has no context at hand.
#pragma once

#include <string_view>

namespace quorvell::app_identity {

inline constexpr std::string_view kProductName = ${cppView(config.productName)};
inline constexpr std::string_view kVersion = ${cppView(config.version)};
inline constexpr std::string_view kIdentifier = ${cppView(config.identifier)};
inline constexpr std::string_view kPackageKind = ${cppView(config.bundle.packageKind ?? "")};

} // namespace quorvell::app_identity
`;
  fs.mkdirSync(path.join(args.out, "include/context"), { recursive: true });
  writeIfChanged(path.join(args.out, "include/context/app_identity.hpp"), identity);

  const cpp = `// Generated by tools/build/gen_context from configuration/ and the page build. Do not edit.
#include <cstdint>
#include <string_view>

#include "context/app_data.hpp"
#include "context/app_identity.hpp"

namespace quorvell::generated {
${emitAssets(assets, args.out)}
${emitIcon(configDir, icon32)}
namespace {

${windows.decl}${targets.decl}${icons.decl}${authority.decls}
} // namespace

constexpr AppData kApp{
    app_identity::kProductName,
    app_identity::kVersion,
    app_identity::kIdentifier,
    ${windows.ref},
    ${Boolean(app.withGlobalApi)},
    ${Boolean(app.macOSPrivateApi)},
    ${Boolean(app.enableGtkAppId)},
    ${app.security?.csp ? cppView(app.security.csp) : "std::nullopt"},
    ${Boolean(app.security?.freezePrototype)},
    ${cppView(config.build.devUrl)},
    ${cppView(config.build.frontendDist)},
    ${Boolean(config.bundle.active)},
    ${targets.ref},
    ${icons.ref},
    ${rawJson(config.plugins ?? {})},
    ${cppView(pkg.authors ?? "")},
    ${cppView(pkg.description ?? "")},
    ${cppView(pkg.crateName ?? "")},
    {kWindowIconRgba, 32, 32},
    ${authority.init},
};

} // namespace quorvell::generated
`;
  writeIfChanged(path.join(args.out, "generated_context.cpp"), cpp);
  const raw = assets.entries.reduce((n, e) => n + e.raw.length, 0);
  console.log(
    `gen_context: ${assets.entries.length} page files, ${raw} bytes packed into ${assets.packedTotal}; ${authority.summary}`,
  );
}

main();
