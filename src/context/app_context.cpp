// The program's own context, read from the data its build generated.
#include "context/app_data.hpp"
#include "context/app_identity.hpp"

namespace quorvell {

// The packaging step may overwrite this record in the built file, so it has a
// section of its own and is read through an external name, never folded.
extern "C" {
__attribute__((section(".quorvell_package_kind"), used))
PackageKindMarker quorvell_package_kind_marker{app_identity::kPackageKind.data(),
                                               app_identity::kPackageKind.size()};
}

const PackageKindMarker& package_kind_marker() { return quorvell_package_kind_marker; }

const AssetTable& embedded_assets() { return generated::kAssets; }

AccessAuthority build_access_authority() {
  return read_access_authority(generated::kApp.authority);
}

ApplicationContext build_app_context() {
  return read_app_context(generated::kApp, embedded_assets());
}

} // namespace quorvell
