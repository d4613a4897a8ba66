/*
 * Passes deep-link payloads to the page. relay parses them with read_link_payload and either emits
 * each link at once or queues it. page_listened, on the first subscription to the sign-in event,
 * flushes the queue in arrival order.
 */
#include "lib/link_relay.hpp"

#include <exception>

#include "lib/link_url.hpp"

namespace quorvell {
namespace {

// A failed emit drops that one link; the next one still goes.
void emit_link(ShellServices& shell, const std::string& link) {
  try {
    shell.emit(kSignInLinkEvent, nlohmann::json(link));
  } catch (const std::exception&) {
  }
}

} // namespace

void LinkRelay::relay(const std::string& payload) {
  auto links = read_link_payload(payload);
  if (!links) return;
  for (auto& link : *links) {
    if (page_listens_) emit_link(*shell_, link);
    else waiting_.push_back(std::move(link));
  }
}

void LinkRelay::page_listened(const std::string& event) {
  if (page_listens_ || event != kSignInLinkEvent) return;
  page_listens_ = true;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (const auto& link : waiting) emit_link(*shell_, link);
}

} // namespace quorvell
