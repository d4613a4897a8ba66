#pragma once
// Links that the deep-link service reports, read the way browsers read URLs
// (the WHATWG URL Standard). The program's own scheme is not special, so its
// links get the standard's generic form; http and https go through the HTTP
// layer's parser.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvell {

// The serialisation of `text` as an absolute URL, or nothing when it is not
// one. The special schemes other than http and https (file, ftp, ws, wss) and
// hosts in brackets are not read here and count as not valid.
std::optional<std::string> normalize_link_url(std::string_view text);

// A link event's payload: a JSON array of link texts, white space around it
// allowed. Nothing when the text is not such an array or any element is not
// a valid URL; otherwise every link's serialisation, in order.
std::optional<std::vector<std::string>> read_link_payload(std::string_view payload);

} // namespace quorvell
