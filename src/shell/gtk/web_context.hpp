#pragma once
// The engine context that every window shares: where site data lives, the
// program's page scheme, and automation for the end-to-end tests.

#include <webkit2/webkit2.h>

#include <functional>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace quorvell::detail {

class WebContext {
public:
  // `automation_view` names the view an automation session drives, or none;
  // automation is allowed only when it is given.
  WebContext(Shell& shell, std::function<WebKitWebView*()> automation_view);

  WebKitWebContext* get() const { return context_.get(); }

private:
  static void on_automation_started(WebContext* self, WebKitWebContext* context,
                                    WebKitAutomationSession* session);
  static WebKitWebView* on_create_web_view(WebContext* self, WebKitAutomationSession* session);

  const ApplicationContext& app_;
  std::function<WebKitWebView*()> automation_view_;
  GObjectPtr<WebKitWebContext> context_;
  // Declared after the context, so they are disconnected before it goes.
  SignalConnection automation_started_;
  SignalConnection create_web_view_;
};

} // namespace quorvell::detail
