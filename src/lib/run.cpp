#include "lib/run.hpp"

#include <cstdio>
#include <cstdlib>

namespace quorvell {

// Placeholder until the shell lands: says so honestly.
void run() {
  std::fputs("Quorvell: the window is not built yet.\n", stderr);
  std::exit(0);
}

} // namespace quorvell
