#pragma once
// The name under which the program runs on the session bus.

#include <string>
#include <string_view>

namespace quorvell {

// The name for one canonical data folder: the program's identifier and a
// digest of the folder, so that programs on other folders run apart.
std::string instance_application_id(std::string_view identifier, std::string_view canonical_folder);

} // namespace quorvell
