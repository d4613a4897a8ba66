#pragma once
// Owners of libcurl handles. Private to src/net: nothing of libcurl is seen
// outside this folder.

#include <curl/curl.h>
#include <memory>

namespace quorvell {
namespace detail {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

} // namespace detail

using CurlEasy = std::unique_ptr<CURL, detail::CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, detail::CurlSlistDeleter>;

} // namespace quorvell
