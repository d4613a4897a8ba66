#pragma once
// Owners for the engine's reference-counted records, which are not GObjects.

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/linux/glib_ptr.hpp"

namespace quorvell {

// A dialog is also held by a shared_ptr, which takes this deleter by name.
using ScriptDialogUnref = ReleasedBy<&webkit_script_dialog_unref>;

using UserScriptPtr = std::unique_ptr<WebKitUserScript, ReleasedBy<&webkit_user_script_unref>>;
using ScriptMessageReplyPtr =
    std::unique_ptr<WebKitScriptMessageReply, ReleasedBy<&webkit_script_message_reply_unref>>;
using ScriptDialogPtr = std::unique_ptr<WebKitScriptDialog, ScriptDialogUnref>;
using ApplicationInfoPtr =
    std::unique_ptr<WebKitApplicationInfo, ReleasedBy<&webkit_application_info_unref>>;

} // namespace quorvell
