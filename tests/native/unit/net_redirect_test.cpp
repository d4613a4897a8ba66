// The redirect policy between hops, judged without a server: which method
// and body go on, which headers stay behind, and when the chain stops.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "net/redirect.hpp"

namespace quorvell {
namespace {

// Headers that describe a request body; a hop that turns the method into GET and drops the body
// must drop them too.
const std::set<std::string> kBodyHeaders{"content-type",      "content-length",
                                         "transfer-encoding", "content-encoding",
                                         "content-language",  "content-location"};
// Credential headers, dropped whenever the next hop's origin differs from the current one by host,
// port or scheme.
const std::set<std::string> kCredentials{"authorization", "cookie", "proxy-authorization"};

// Set union; a is taken by value so the shared constants stay unchanged, as in the 303 POST to
// another host that drops both sets.
std::set<std::string> both(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

struct RedirectCase {
  const char* name;
  const char* from;
  const char* method;
  int status;
  const char* location; // null: no Location header
  // Redirects already followed before this one: with 9 the hop goes ahead, with 10 it stops as
  // too_many.
  int followed;
  // The next hop, when stop is not given.
  std::optional<RedirectStop> stop;
  const char* next_url;
  const char* next_method;
  bool keeps_body;
  // Compared as a set, so the order of next.dropped_headers and any repeats in it do not matter.
  std::set<std::string> dropped;
};

RedirectCase stops(const char* name, const char* from, const char* method, int status,
                   const char* location, int followed, RedirectStop stop) {
  // The hop fields get nulls and an empty set because they are not read when stop is set.
  return {name, from, method, status, location, followed, stop, nullptr, nullptr, false, {}};
}

// followed defaults to 0 and dropped to nothing, so most rows need to name only the hop.
RedirectCase goes(const char* name, const char* from, const char* method, int status,
                  const char* location, const char* next_url, const char* next_method,
                  bool keeps_body, std::set<std::string> dropped = {}, int followed = 0) {
  // The braces must follow the field order of RedirectCase, where followed comes before stop.
  return {name,         from,     method,      status,     location,          followed,
          std::nullopt, next_url, next_method, keeps_body, std::move(dropped)};
}

class Redirects : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirects, LeadToTheNextHopOrStop) {
  const auto& c = GetParam();
  const auto from = parse_url(c.from);
  ASSERT_TRUE(from) << from.error().message;
  std::optional<std::string_view> location;
  // A null location becomes an empty optional, which stands for no Location header at all rather
  // than an empty one.
  if (c.location) location = c.location;
  const auto step = follow_redirect({*from, c.method, c.status, location, c.followed});
  if (c.stop) {
    ASSERT_TRUE(std::holds_alternative<RedirectStop>(step));
    EXPECT_EQ(std::get<RedirectStop>(step), *c.stop);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<NextHop>(step));
  const auto& next = std::get<NextHop>(step);
  // href is the resolved, serialised URL: "../up?z" against /dir/page gives /up?z, upper case and
  // the default port 80 are dropped, and the fragment of kFrom is not carried over.
  EXPECT_EQ(next.url.href(), c.next_url);
  EXPECT_EQ(next.method, c.next_method);
  EXPECT_EQ(next.keeps_body, c.keeps_body);
  EXPECT_EQ(std::set<std::string>(next.dropped_headers.begin(), next.dropped_headers.end()),
            c.dropped);
}

constexpr auto kFinal = RedirectStop::final_response;
// The starting URL has a path, a query and a fragment, so the rows can check relative resolution
// and what becomes of each part.
constexpr const char* kFrom = "http://a.test/dir/page?q#f";

// Statuses 200, 300 and 304 stop as final responses even with a Location, and a location of
// another scheme or one without a host stops as bad_location. Each row is named by its name field,
// which is unique and holds only letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Policy, Redirects,
    testing::Values(
        stops("ok_with_a_location", kFrom, "GET", 200, "/x", 0, kFinal),
        stops("found_without_a_location", kFrom, "GET", 302, nullptr, 0, kFinal),
        stops("not_modified_with_a_location", kFrom, "GET", 304, "/x", 0, kFinal),
        stops("multiple_choices", kFrom, "GET", 300, "/x", 0, kFinal),
        stops("a_location_of_another_scheme", kFrom, "GET", 302, "ftp://a.test/", 0,
              RedirectStop::bad_location),
        stops("a_location_without_a_host", kFrom, "GET", 302, "http://", 0,
              RedirectStop::bad_location),
        stops("the_eleventh_in_a_row", kFrom, "GET", 302, "/x", 10, RedirectStop::too_many),
        goes("the_tenth_in_a_row", kFrom, "GET", 302, "/x", "http://a.test/x", "GET", true, {}, 9),
        goes("relative_to_the_hop", kFrom, "GET", 301, "../up?z", "http://a.test/up?z", "GET",
             true),
        goes("moved_post_becomes_get", kFrom, "POST", 301, "/x", "http://a.test/x", "GET", false,
             kBodyHeaders),
        goes("found_post_becomes_get", kFrom, "POST", 302, "/x", "http://a.test/x", "GET", false,
             kBodyHeaders),
        goes("found_put_stays", kFrom, "PUT", 302, "/x", "http://a.test/x", "PUT", true),
        goes("see_other_put_becomes_get", kFrom, "PUT", 303, "/x", "http://a.test/x", "GET", false,
             kBodyHeaders),
        goes("see_other_head_stays", kFrom, "HEAD", 303, "/x", "http://a.test/x", "HEAD", true),
        goes("see_other_get_stays", kFrom, "GET", 303, "/x", "http://a.test/x", "GET", true),
        goes("temporary_post_stays", kFrom, "POST", 307, "/x", "http://a.test/x", "POST", true),
        goes("permanent_patch_elsewhere_keeps_its_body", kFrom, "PATCH", 308, "http://b.test/",
             "http://b.test/", "PATCH", true, kCredentials),
        goes("another_host", kFrom, "GET", 302, "//b.test/x", "http://b.test/x", "GET", true,
             kCredentials),
        goes("another_port", kFrom, "GET", 302, "http://a.test:8080/", "http://a.test:8080/", "GET",
             true, kCredentials),
        goes("another_scheme", kFrom, "GET", 302, "https://a.test/", "https://a.test/", "GET", true,
             kCredentials),
        goes("the_same_origin_written_otherwise", kFrom, "GET", 302, "HTTP://A.TEST:80/x",
             "http://a.test/x", "GET", true),
        goes("see_other_post_elsewhere", kFrom, "POST", 303, "http://b.test/", "http://b.test/",
             "GET", false, both(kBodyHeaders, kCredentials))),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvell
