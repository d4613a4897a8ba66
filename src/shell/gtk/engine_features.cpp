/*
 * Turns on engine features by name: the engine's list of all features is searched for the
 * identifier, and the match is enabled on the given settings.
 */
#include "shell/gtk/engine_features.hpp"

#include <cstring>

namespace quorvell::detail {

bool enable_engine_feature(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool found = false;
  // The search stops at the first match.
  for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), identifier) != 0) continue;
    webkit_settings_set_feature_enabled(settings, feature, TRUE);
    found = true;
  }
  // The list is released on every path, found or not, since the loop never returns early.
  webkit_feature_list_unref(features);
  return found;
}

void enable_page_features(WebKitSettings* settings) {
  enable_engine_feature(settings, "RequestIdleCallback");
}

} // namespace quorvell::detail
