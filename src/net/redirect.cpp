/*
 * Decides from one sent hop whether the client stops or sends another, and with what.
 * follow_redirect checks, in order, that the response is a redirect, the count so far, and that
 * Location resolves against the hop's URL; only then are the method, the body and the dropped
 * headers settled.
 */
#include "net/redirect.hpp"

namespace quorvell {

bool is_redirect(int status, bool has_location) {
  const bool redirect_status =
      status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return redirect_status && has_location;
}

std::variant<NextHop, RedirectStop> follow_redirect(const RedirectHop& hop) {
  if (!is_redirect(hop.status, hop.location.has_value())) return RedirectStop::final_response;
  if (hop.redirects_followed >= kMaxRedirects) return RedirectStop::too_many;
  auto next_url = parse_url(*hop.location, &hop.url);
  if (!next_url) return RedirectStop::bad_location;

  NextHop next{std::move(*next_url), std::string(hop.method), true, {}};
  const bool becomes_get = ((hop.status == 301 || hop.status == 302) && hop.method == "POST") ||
                           (hop.status == 303 && hop.method != "GET" && hop.method != "HEAD");
  if (becomes_get) {
    next.method = "GET";
    next.keeps_body = false;
    next.dropped_headers = {"content-type",     "content-length",   "transfer-encoding",
                            "content-encoding", "content-language", "content-location"};
  }
  if (next.url.origin() != hop.url.origin()) {
    for (const std::string_view name : {"authorization", "cookie", "proxy-authorization"}) {
      next.dropped_headers.push_back(name);
    }
  }
  return next;
}

} // namespace quorvell
