#pragma once
// The package-kind marker: a pointer and a length in a section of the
// executable of its own, which the packaging step may overwrite after the build.

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvell {

struct PackageKindMarker {
  const char* text;
  std::size_t length;
};
static_assert(sizeof(PackageKindMarker) == 16, "the packaging step writes a 16-byte record");

enum class PackageKind { Deb, Rpm, AppImage, Msi, Nsis };

// Reads the marker by its table; any other text, or a length other than 3,
// is no package kind.
std::optional<PackageKind> read_package_kind(const PackageKindMarker& marker);

// The name the app service answers for a kind: "deb", "rpm", "appimage", "msi", "nsis".
std::string_view package_kind_name(PackageKind kind);

// The marker of this executable.
const PackageKindMarker& package_kind_marker();

} // namespace quorvell
