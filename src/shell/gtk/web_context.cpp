#include "shell/gtk/web_context.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "platform/user_dirs.hpp"
#include "shell/asset_server.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/web_process_folder.hpp"
#include "shell/gtk/webkit_ptr.hpp"

namespace quorvell::detail {

namespace {

// Answers one request of the page scheme with an asset of the program's own,
// or "Not found" for any address outside its page.
void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  AssetResponse answer;
  if (!is_own_page(uri)) {
    const std::string_view text = "Not found";
    answer = AssetResponse{404, "text/plain", {text.begin(), text.end()}};
  } else {
    const char* path = webkit_uri_scheme_request_get_path(request);
    answer = serve_asset(*shell->context().assets, path ? path : "/");
  }
  const auto size = static_cast<gssize>(answer.body.size());
  auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
  // The bytes own the vector from here on.
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        answer.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), answer.mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Local storage and the rest of the site data persist under the user's data
// folder; the context is never ephemeral.
GObjectPtr<WebKitWebContext> make_persistent_context() {
  const std::string data_dir = user_folder("$APPDATA").value_or("");
  const std::string cache_dir = user_folder("$APPCACHE").value_or("");
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                   "base-cache-directory", cache_dir.c_str(), nullptr)));
  return GObjectPtr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

void register_page_scheme(WebKitWebContext* context, Shell& shell) {
  const std::string scheme(kPageScheme);
  // The shell outlives the context, which the runtime it owns holds.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve_page_request, &shell,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: the page gets Web Crypto and the clipboard. CORS-enabled: module
  // scripts with the crossorigin attribute load from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

// Before the first web process starts. Without the folder the page runs as
// well; only its garbage is left to the engine's own timing.
void load_web_process_extension(WebKitWebContext* context) {
  if (const auto folder = find_web_process_folder(executable_path()))
    webkit_web_context_set_web_extensions_directory(context, folder->c_str());
}

// The engine takes the version as three numbers, each at most a guint.
guint version_number(std::uint64_t n) {
  return n > std::numeric_limits<guint>::max() ? std::numeric_limits<guint>::max()
                                               : static_cast<guint>(n);
}

} // namespace

WebContext::WebContext(Shell& shell, std::function<WebKitWebView*()> automation_view)
    : app_(shell.context()), automation_view_(std::move(automation_view)),
      context_(make_persistent_context()) {
  register_page_scheme(context_.get(), shell);
  load_web_process_extension(context_.get());
  if (!automation_view_) return;
  webkit_web_context_set_automation_allowed(context_.get(), TRUE);
  automation_started_ = connect_function<void(WebKitWebContext*, WebKitAutomationSession*)>(
      context_.get(), "automation-started", std::bind_front(&on_automation_started, this));
}

void WebContext::on_automation_started(WebContext* self, WebKitWebContext*,
                                       WebKitAutomationSession* session) {
  ApplicationInfoPtr info(webkit_application_info_new());
  const auto& version = self->app_.package.version;
  webkit_application_info_set_name(info.get(), self->app_.config.product_name.c_str());
  webkit_application_info_set_version(info.get(), version_number(version.major),
                                      version_number(version.minor), version_number(version.patch));
  webkit_automation_session_set_application_info(session, info.get());
  // The session drives the program's own window.
  self->create_web_view_ = connect_function<WebKitWebView*(WebKitAutomationSession*)>(
      session, "create-web-view", std::bind_front(&on_create_web_view, self));
}

WebKitWebView* WebContext::on_create_web_view(WebContext* self, WebKitAutomationSession*) {
  return self->automation_view_();
}

} // namespace quorvell::detail
