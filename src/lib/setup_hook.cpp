#include "lib/setup_hook.hpp"

namespace quorvell {

// The sign-in link relay subscribes here; until it lands there is nothing to do.
Result<void> setup_hook(Shell&) { return {}; }

} // namespace quorvell
