#pragma once
// The web service's base address, fixed when the program is built from the
// CMake setting QUORVELL_SERVER_BASE_URL: scheme and host, no "/" at the end.

namespace quorvell {

#ifndef QUORVELL_SERVER_BASE_URL
#error "QUORVELL_SERVER_BASE_URL is set by the build"
#endif

inline constexpr const char* kServerBaseUrl = QUORVELL_SERVER_BASE_URL;

} // namespace quorvell
