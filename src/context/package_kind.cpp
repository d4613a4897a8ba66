/*
 * Turns the three-letter marker text into a package kind through a fixed table, and a kind back
 * into its lowercase name.
 */
#include "context/package_kind.hpp"

#include <array>
#include <utility>

namespace quorvell {
namespace {

constexpr std::array<std::pair<std::string_view, PackageKind>, 5> kKinds{{
    {"DEB", PackageKind::Deb},
    {"RPM", PackageKind::Rpm},
    {"APP", PackageKind::AppImage},
    {"MSI", PackageKind::Msi},
    {"NSS", PackageKind::Nsis},
}};

} // namespace

std::optional<PackageKind> read_package_kind(const PackageKindMarker& marker) {
  // The null and length checks come before the text is viewed, so only a 3-byte text is ever
  // compared.
  if (marker.text == nullptr || marker.length != 3) return std::nullopt;
  const std::string_view text(marker.text, marker.length);
  for (const auto& [name, kind] : kKinds) {
    if (name == text) return kind;
  }
  return std::nullopt;
}

std::string_view package_kind_name(PackageKind kind) {
  switch (kind) {
  case PackageKind::Deb: return "deb";
  case PackageKind::Rpm: return "rpm";
  case PackageKind::AppImage: return "appimage";
  case PackageKind::Msi: return "msi";
  case PackageKind::Nsis: return "nsis";
  }
  return {};
}

} // namespace quorvell
