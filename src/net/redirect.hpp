#pragma once
// Where a redirect leads: the policy the HTTP client follows from one hop to
// the next, apart from any transfer so that it can be judged on its own.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/url.hpp"

namespace quorvell {

// Redirects followed in a row before the chain is given up.
inline constexpr int kMaxRedirects = 10;

// Whether a response of `status` asks to be followed: a 301, 302, 303, 307
// or 308 with a Location header. Its body is then passed over.
bool is_redirect(int status, bool has_location);

// A hop that was sent and what it answered.
struct RedirectHop {
  const Url& url;
  std::string_view method;
  int status = 0;
  std::optional<std::string_view> location; // the Location header's value
  int redirects_followed = 0;               // before this hop
};

// The hop to send next.
struct NextHop {
  Url url;
  std::string method;
  bool keeps_body = true;
  // Lower-case names of the headers the next hop goes without: the body's
  // own when the body is dropped, and the credentials when the redirect
  // leads to another origin.
  std::vector<std::string_view> dropped_headers;
};

enum class RedirectStop {
  final_response, // no redirect: the hop's response is the answer
  too_many,       // a redirect past kMaxRedirects in a row
  bad_location,   // a Location that is no http or https URL, relative to the hop's
};

// 303, and 301 or 302 after a POST, go on as GET without the body (a HEAD
// stays a HEAD); 307 and 308 keep the method and the body.
std::variant<NextHop, RedirectStop> follow_redirect(const RedirectHop& hop);

} // namespace quorvell
