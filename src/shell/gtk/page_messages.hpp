#pragma once
// Messages the window sends to the engine's web process, where the program's
// extension (shell/gtk/web_process) answers them. An update replaces the
// program's file alone and leaves the installed extension as it was, so a
// message keeps its name and meaning across versions, the extension passes
// over names it does not know, and the window never waits for an answer.

namespace quorvell::detail {

// Asks for a collection of the page's garbage; the answer carries the same name.
inline constexpr char kCollectGarbageMessage[] = "collect-garbage";

} // namespace quorvell::detail
