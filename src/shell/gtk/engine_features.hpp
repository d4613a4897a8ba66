#pragma once
// Engine features the page relies on that the engine leaves off by default.

#include <webkit2/webkit2.h>

namespace quorvell::detail {

// Turns on the engine's feature named `identifier`. Answers whether this
// engine has such a feature; an engine without it is left as it is.
bool enable_engine_feature(WebKitSettings* settings, const char* identifier);

// Idle callbacks: the code editor parses a long document in the background,
// in slices that end at the engine's idle deadline. Without them it falls
// back to a timer and parses for 100 ms at a time, which the user sees as a
// stall after every large answer.
void enable_page_features(WebKitSettings* settings);

} // namespace quorvell::detail
