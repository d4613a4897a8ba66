#pragma once
// How the engine paints on a machine without a GPU.

#include <filesystem>

namespace quorvell::detail {

// Whether `devices` (the kernel's DRM folder) holds a render node, which a
// GPU that GL can use shows as.
bool has_render_node(const std::filesystem::path& devices);

// Without a GPU the engine's GL runs in software, where painting through it
// costs the processor several times what painting on the processor does, on
// every frame. Where the machine has no render node, the engine is asked to
// paint on the processor; its compositing, backdrop filters among it, stays
// as it was. A value the user set is kept. Called before the display is
// opened, so the engine's processes start with it.
void paint_on_processor_without_gpu(const std::filesystem::path& devices = "/dev/dri");

} // namespace quorvell::detail
