#pragma once
// GUI tests keep the program's and the engine's data in a folder of their
// own, never the user's.

#include <cstdlib>
#include <string>

namespace quorvell::test {

// Points XDG_DATA_HOME and XDG_CACHE_HOME into a new folder under /tmp.
// Answers true, so a test file can run it as a static's initialiser, before
// any test starts.
inline bool use_scratch_data() {
  char pattern[] = "/tmp/quorvell-gui-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  return true;
}

} // namespace quorvell::test
