#include "lib/setup_hook.hpp"

#include <memory>

#include "lib/link_relay.hpp"
#include "shell/plugins/core_plugins.hpp"
#include "shell/plugins/deep_link.hpp"

namespace quorvell {

// Subscribes the relay of sign-in links to the deep-link service. The
// service hands the relay what it reported before (the link that started
// the program) at once; the relay keeps such links until the page listens.
Result<void> setup_hook(Shell& shell) {
  auto* deep_link = shell.plugin_as<DeepLinkPlugin>("deep-link");
  if (!deep_link) return fail("state() called before manage() for quorvell::DeepLinkPlugin");
  auto* listens = dynamic_cast<PageListenSource*>(shell.plugin("event"));
  if (!listens) return fail("state() called before manage() for quorvell::PageListenSource");

  // The relay lives as long as its subscriptions, which is until the
  // process ends.
  auto relay = std::make_shared<LinkRelay>(shell.services());
  listens->observe_page_listens(
      [relay](const std::string&, const std::string& event) { relay->page_listened(event); });
  deep_link->on_open_url([relay](const std::string& payload) { relay->relay(payload); });
  return {};
}

} // namespace quorvell
