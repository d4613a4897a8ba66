/*
 * Looks an address up on the web service. run_verify_user reads "email", and verify_user builds a
 * GET URL with the address percent-encoded and sends it; the reply's "email" text, or an empty
 * text, is answered as {"email": ...}. A status outside 200 to 299 is stopped in the head callback
 * and answered with a fixed message.
 */
#include "lib/commands/verify_user.hpp"

#include <nlohmann/json.hpp>

#include "lib/commands/server_base_url.hpp"
#include "util/json_read.hpp"

namespace quorvell {

std::string percent_encode_query_value(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three bytes per input byte is the most any byte can take, so the string never grows past this.
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // For example, the byte 0x40 gives "%40": the high nibble is 4 and the low nibble is 0.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string verify_user_url(std::string_view base_url, std::string_view email) {
  std::string url(base_url);
  url += "/api/desktop/verify?email=";
  url += percent_encode_query_value(email);
  return url;
}

Result<std::string> verify_user(const std::string& email, std::string_view base_url,
                                const ProxyEnvironment& proxies) {
  // No time limit: the look-up waits as long as the service takes.
  auto client = HttpClient::create({.proxies = proxies});
  if (!client) return Unexpected<Error>{std::move(client).error()};

  ClientRequest request;
  request.method = "GET";
  request.url = verify_user_url(base_url, email);
  // A refusal is answered at its head: its body, which may break off or
  // never end, is not read.
  struct Refused {};
  request.on_head = [](int status, const HttpHeaders&) {
    if (status < 200 || status > 299) throw Refused{};
  };
  // Result needs a value before the try. Past it, send either assigns this or the catch returns.
  Result<ClientResponse> sent = fail("");
  try {
    sent = client->send(request);
  } catch (const Refused&) {
    return fail("Verification failed at server");
  }
  if (!sent) return Unexpected<Error>{std::move(sent).error()};

  // The content type plays no part: whatever came is read as JSON.
  const auto reply = read_received_json(sent->body);
  if (!reply) return fail("error decoding response body");
  if (reply->is_object()) {
    const auto it = reply->find("email");
    if (it != reply->end() && it->is_string()) return it->get<std::string>();
  }
  return std::string();
}

void run_verify_user(CommandCall& call) {
  auto email = read_string_argument(call, "email");
  if (!email) return call.responder.reject(email.error().message);
  auto answered = verify_user(*email, kServerBaseUrl, read_proxy_environment());
  if (!answered) return call.responder.reject(answered.error().message);
  call.responder.resolve(nlohmann::json{{"email", std::move(*answered)}});
}

} // namespace quorvell
