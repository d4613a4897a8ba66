#include "lib/setup_hook.hpp"

namespace quorvell {

// Runs once the main window exists. Nothing needs subscribing yet, as no
// native event is relayed to the page.
Result<void> setup_hook(Shell&) { return {}; }

} // namespace quorvell
