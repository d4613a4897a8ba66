// Run by hand, never by the build: `node tools/dev/make_manifests.mjs`.
// Writes source files: configuration/permissions/<manifest>.json, one per
// manifest, overwriting them. Run it when a plug-in's command list changes and
// commit the results; the build reads the files, never this script.
import fs from "node:fs";
import path from "node:path";

const outDir = path.resolve(import.meta.dirname, "../../configuration/permissions");
const dash = (c) => c.replaceAll("_", "-");

function pairs(commands) {
  const permissions = {};
  for (const c of commands) {
    permissions[`allow-${dash(c)}`] = { commands: { allow: [c], deny: [] } };
    permissions[`deny-${dash(c)}`] = { commands: { allow: [], deny: [c] } };
  }
  return permissions;
}

function manifest(commands, defaults, extra = {}, sets = {}) {
  return { default: defaults, permissions: { ...pairs(commands), ...extra }, sets };
}

const allowAll = (commands) => commands.map((c) => `allow-${dash(c)}`);

const core = {
  app: {
    commands: [
      "app_hide",
      "app_show",
      "bundle_type",
      "default_window_icon",
      "fetch_data_store_identifiers",
      "identifier",
      "name",
      "register_listener",
      "remove_data_store",
      "remove_listener",
      "set_app_theme",
      "set_dock_visibility",
      "shell_version",
      "version",
    ],
    defaults: ["bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version", "version"],
  },
  event: { commands: ["emit", "emit_to", "listen", "unlisten"] },
  image: { commands: ["from_bytes", "from_path", "new", "rgba", "size"] },
  menu: {
    commands: [
      "append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text",
    ],
  },
  path: {
    commands: ["basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"],
  },
  resources: { commands: ["close"] },
  tray: {
    commands: [
      "get_by_id",
      "new",
      "remove_by_id",
      "set_icon",
      "set_icon_as_template",
      "set_menu",
      "set_show_menu_on_left_click",
      "set_temp_dir_path",
      "set_title",
      "set_tooltip",
      "set_visible",
    ],
  },
  webview: {
    commands: [
      "clear_all_browsing_data",
      "create_webview",
      "create_webview_window",
      "get_all_webviews",
      "internal_toggle_devtools",
      "print",
      "reparent",
      "set_webview_auto_resize",
      "set_webview_background_color",
      "set_webview_focus",
      "set_webview_position",
      "set_webview_size",
      "set_webview_zoom",
      "webview_close",
      "webview_hide",
      "webview_position",
      "webview_show",
      "webview_size",
    ],
    defaults: ["get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"],
  },
  window: {
    commands: [
      "available_monitors",
      "center",
      "close",
      "create",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "maximize",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "request_user_attention",
      "scale_factor",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_background_color",
      "set_badge_count",
      "set_badge_label",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_enabled",
      "set_focus",
      "set_focusable",
      "set_fullscreen",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_overlay_icon",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_simple_fullscreen",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_theme",
      "set_title",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "theme",
      "title",
      "toggle_maximize",
      "unmaximize",
      "unminimize",
    ],
    defaults: [
      "available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title",
    ],
  },
};

const manifests = {};
for (const [name, m] of Object.entries(core)) {
  manifests[`core:${name}`] = manifest(m.commands, allowAll(m.defaults ?? m.commands));
}
manifests.core = {
  default: [
    "core:path:default",
    "core:event:default",
    "core:window:default",
    "core:webview:default",
    "core:app:default",
    "core:image:default",
    "core:resources:default",
    "core:menu:default",
    "core:tray:default",
  ],
  permissions: {},
  sets: {},
};

manifests["deep-link"] = manifest(["get_current", "is_registered", "register", "unregister"], ["allow-get-current"]);
const dialog = ["ask", "confirm", "message", "open", "save"];
manifests.dialog = manifest(dialog, allowAll(dialog));
const http = ["fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"];
manifests.http = manifest(http, allowAll(http));
manifests.opener = manifest(
  ["open_path", "open_url", "reveal_item_in_dir"],
  ["allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"],
  {
    "allow-default-urls": {
      scope: { allow: [{ url: "mailto:*" }, { url: "tel:*" }, { url: "http://*" }, { url: "https://*" }], deny: [] },
    },
  },
);
manifests.process = manifest(["exit", "restart"], ["allow-exit", "allow-restart"]);
const updater = ["check", "download", "download_and_install", "install"];
manifests.updater = manifest(updater, allowAll(updater));

// The file service: command pairs, command groups, folder scopes and the
// sets that pair a group with a folder's scope.
const fsCommands = [
  "copy_file",
  "create",
  "exists",
  "fstat",
  "ftruncate",
  "lstat",
  "mkdir",
  "open",
  "read",
  "read_dir",
  "read_file",
  "read_text_file",
  "read_text_file_lines",
  "read_text_file_lines_next",
  "remove",
  "rename",
  "seek",
  "size",
  "stat",
  "truncate",
  "unwatch",
  "watch",
  "write",
  "write_file",
  "write_text_file",
];
const group = (allow) => ({ commands: { allow, deny: [] } });
const fsExtra = {
  "read-all": group([
    "read_dir",
    "read_file",
    "read",
    "open",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "seek",
    "stat",
    "lstat",
    "fstat",
    "exists",
    "watch",
    "unwatch",
  ]),
  "write-all": group([
    "mkdir",
    "create",
    "copy_file",
    "remove",
    "rename",
    "truncate",
    "ftruncate",
    "write",
    "write_file",
    "write_text_file",
  ]),
  "read-files": group([
    "read_file",
    "read",
    "open",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "seek",
    "stat",
    "lstat",
    "fstat",
    "exists",
  ]),
  "read-dirs": group(["read_dir", "stat", "lstat", "fstat", "exists"]),
  "read-meta": group(["read_dir", "stat", "lstat", "fstat", "exists", "size"]),
  "write-files": group([
    "create",
    "copy_file",
    "remove",
    "rename",
    "truncate",
    "ftruncate",
    "write",
    "write_file",
    "write_text_file",
  ]),
  "create-app-specific-dirs": group(["mkdir", "scope-app-index"]),
  "read-app-specific-dirs-recursive": group([
    "read_dir",
    "read_file",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "exists",
    "scope-app-recursive",
  ]),
  scope: {},
  "deny-webview-data-linux": {},
  "deny-webview-data-windows": {},
};
const folders = [
  "app",
  "appcache",
  "appconfig",
  "appdata",
  "applocaldata",
  "applog",
  "audio",
  "cache",
  "config",
  "data",
  "desktop",
  "document",
  "download",
  "exe",
  "font",
  "home",
  "localdata",
  "log",
  "picture",
  "public",
  "resource",
  "runtime",
  "temp",
  "template",
  "video",
];
const variables = (f) =>
  f === "app" ? ["$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"] : [`$${f.toUpperCase()}`];
const fsSets = {};
for (const f of folders) {
  const vars = variables(f);
  const values = (suffixes) => vars.flatMap((v) => suffixes.map((s) => ({ path: v + s })));
  fsExtra[`scope-${f}`] = { scope: { allow: values(["", "/*"]), deny: [] } };
  fsExtra[`scope-${f}-index`] = { scope: { allow: values([""]), deny: [] } };
  fsExtra[`scope-${f}-recursive`] = { scope: { allow: values(["", "/**"]), deny: [] } };
  fsSets[`allow-${f}-read`] = ["read-all", `scope-${f}`];
  fsSets[`allow-${f}-write`] = ["write-all", `scope-${f}`];
  fsSets[`allow-${f}-read-recursive`] = ["read-all", `scope-${f}-recursive`];
  fsSets[`allow-${f}-write-recursive`] = ["write-all", `scope-${f}-recursive`];
  fsSets[`allow-${f}-meta`] = ["read-meta", `scope-${f}-index`];
  fsSets[`allow-${f}-meta-recursive`] = ["read-meta", `scope-${f}-recursive`];
}
fsSets["deny-default"] = ["deny-webview-data-linux", "deny-webview-data-windows"];
manifests.fs = manifest(
  fsCommands,
  ["create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"],
  fsExtra,
  fsSets,
);

fs.mkdirSync(outDir, { recursive: true });
for (const [name, m] of Object.entries(manifests)) {
  fs.writeFileSync(path.join(outDir, `${name.replace(":", "-")}.json`), JSON.stringify({ name, ...m }, null, 2) + "\n");
}
console.log(`${Object.keys(manifests).length} manifests`);
