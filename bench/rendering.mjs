// The program's own rendering settings, for every engine reference a
// benchmark runs beside it: where the machine has no GPU render node, the
// program has the engine paint on the processor (engine_painting.cpp in
// src/shell/gtk), and a reference that painted through software GL instead
// would be measured on other terms. A value the caller set is kept, as the
// program keeps it.
//
// From a page benchmark: `renderingEnv(env)` gives the environment to start
// the engine's processes with (startSession in bench/page/engine.mjs applies
// it to every session). From a shell script, `eval "$(node bench/rendering.mjs)"`
// exports the same settings.
import { readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";

const PAINT_ON_PROCESSOR = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

/** Whether `devices` (the kernel's DRM folder) holds a render node. */
export function hasRenderNode(devices = "/dev/dri") {
  try {
    return readdirSync(devices).some((name) => name.startsWith("renderD"));
  } catch {
    return false;
  }
}

/** The settings the program would add to `env` on this machine. */
export function renderingSettings(env = process.env, devices = "/dev/dri") {
  if (hasRenderNode(devices) || env[PAINT_ON_PROCESSOR] !== undefined) return {};
  return { [PAINT_ON_PROCESSOR]: "1" };
}

/** `env` with the program's rendering settings. */
export function renderingEnv(env = process.env) {
  return { ...env, ...renderingSettings(env) };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  for (const [name, value] of Object.entries(renderingSettings())) console.log(`export ${name}=${value}`);
}
