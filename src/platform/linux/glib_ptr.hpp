#pragma once
// Owners for GLib handles, one alias per kind, shared by the platform's Linux
// side and the shell's GTK side. Only code that builds against GLib includes
// this header.

#include <glib-object.h>

#include <memory>

namespace quorvell {

// Releases a handle with the C function that owns its kind. Null is passed
// over, so the deleter also serves a shared_ptr made from a null handle.
template <auto Release> struct ReleasedBy {
  template <class T> void operator()(T* handle) const noexcept {
    if (handle) Release(handle);
  }
};

// A list of texts that g_free frees, as the file chooser hands them out.
struct GSListOfTextsDeleter {
  void operator()(GSList* list) const noexcept { g_slist_free_full(list, g_free); }
};
// A list that holds a reference to each of its objects.
struct GListOfObjectsDeleter {
  void operator()(GList* list) const noexcept { g_list_free_full(list, g_object_unref); }
};

template <class T> using GObjectPtr = std::unique_ptr<T, ReleasedBy<&g_object_unref>>;
using GCharPtr = std::unique_ptr<char, ReleasedBy<&g_free>>;
using GErrorPtr = std::unique_ptr<GError, ReleasedBy<&g_error_free>>;
using GStrvPtr = std::unique_ptr<gchar*, ReleasedBy<&g_strfreev>>;
using GBytesPtr = std::unique_ptr<GBytes, ReleasedBy<&g_bytes_unref>>;
using GVariantPtr = std::unique_ptr<GVariant, ReleasedBy<&g_variant_unref>>;
using GHashTablePtr = std::unique_ptr<GHashTable, ReleasedBy<&g_hash_table_unref>>;
using GSListOfTextsPtr = std::unique_ptr<GSList, GSListOfTextsDeleter>;
using GListOfObjectsPtr = std::unique_ptr<GList, GListOfObjectsDeleter>;

// Takes a reference of its own to an object that is only borrowed.
template <class T> GObjectPtr<T> take_ref(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Lets a GError** out-parameter fill a GErrorPtr.
class GErrorOut {
public:
  explicit GErrorOut(GErrorPtr& owner) : owner_(owner) {}
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  ~GErrorOut() { owner_.reset(raw_); }
  operator GError**() { return &raw_; }

private:
  GErrorPtr& owner_;
  GError* raw_ = nullptr;
};

inline GErrorOut out_ptr(GErrorPtr& owner) { return GErrorOut(owner); }

} // namespace quorvell
