#pragma once
// Owners for GLib handles, one alias per kind.

#include <glib-object.h>

#include <memory>

namespace quorvell {

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
struct GErrorDeleter {
  void operator()(GError* e) const { if (e) g_error_free(e); }
};

template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Lets a GError** out-parameter fill a GErrorPtr.
class GErrorOut {
public:
  explicit GErrorOut(GErrorPtr& owner) : owner_(owner) {}
  ~GErrorOut() { owner_.reset(raw_); }
  operator GError**() { return &raw_; }

private:
  GErrorPtr& owner_;
  GError* raw_ = nullptr;
};

inline GErrorOut out_ptr(GErrorPtr& owner) { return GErrorOut(owner); }

} // namespace quorvell
