#pragma once
// The shell's own plug-ins: app, event, window and path.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/application_context.hpp"
#include "shell/plugin.hpp"

namespace quorvell {

std::vector<std::unique_ptr<Plugin>> make_core_plugins(const ApplicationContext& context);

// The "event" plug-in tells native observers each time a page subscribes to
// an event, once the subscription holds, so that something kept for a page
// can wait until the page listens. Main thread only.
class PageListenSource {
public:
  using Observer = std::function<void(const std::string& window, const std::string& event)>;
  virtual ~PageListenSource() = default;
  virtual void observe_page_listens(Observer observer) = 0;
};

} // namespace quorvell
