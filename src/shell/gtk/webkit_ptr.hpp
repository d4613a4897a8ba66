#pragma once
// Owners for the engine's reference-counted records, which are not GObjects.

#include <webkit2/webkit2.h>

#include <memory>

namespace quorvell {

struct UserScriptUnref {
  void operator()(WebKitUserScript* s) const {
    if (s) webkit_user_script_unref(s);
  }
};
struct ScriptMessageReplyUnref {
  void operator()(WebKitScriptMessageReply* r) const {
    if (r) webkit_script_message_reply_unref(r);
  }
};
struct ScriptDialogUnref {
  void operator()(WebKitScriptDialog* d) const {
    if (d) webkit_script_dialog_unref(d);
  }
};
struct ApplicationInfoUnref {
  void operator()(WebKitApplicationInfo* i) const {
    if (i) webkit_application_info_unref(i);
  }
};

using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;
using ScriptMessageReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptMessageReplyUnref>;
using ScriptDialogPtr = std::unique_ptr<WebKitScriptDialog, ScriptDialogUnref>;
using ApplicationInfoPtr = std::unique_ptr<WebKitApplicationInfo, ApplicationInfoUnref>;

} // namespace quorvell
