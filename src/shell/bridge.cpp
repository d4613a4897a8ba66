#include "shell/bridge.hpp"

#include <algorithm>
#include <charconv>

namespace quorvell {

bool is_own_page(std::string_view uri) {
  return uri.starts_with(std::string(kPageOrigin) + "/");
}

bool is_navigable_in_page(std::string_view uri) {
  return is_own_page(uri) || uri.starts_with("about:") || uri.starts_with("data:") ||
         uri.starts_with("blob:");
}

std::string page_url(std::string_view configured) {
  std::string path(configured);
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return std::string(kPageOrigin) + "/" + path;
}

std::vector<std::pair<std::size_t, std::size_t>> utf8_pieces(std::string_view text,
                                                             std::size_t most) {
  // A UTF-8 sequence is at most four bytes, so a piece of four can always end
  // before the next sequence starts.
  most = std::max<std::size_t>(most, 4);
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = std::min(text.size(), at + most);
    if (end < text.size()) {
      // Back to the first byte of the sequence that the cut would split.
      std::size_t start = end;
      while (start > at && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
      if (start > at)
        end = start;
    }
    pieces.emplace_back(at, end - at);
    at = end;
  }
  return pieces;
}

std::optional<PieceRequest> parse_piece_request(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos)
    return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc{} || last != end)
      return std::nullopt;
    return value;
  };
  const auto answer = number(text.substr(0, colon));
  const auto index = number(text.substr(colon + 1));
  if (!answer || !index)
    return std::nullopt;
  return PieceRequest{*answer, static_cast<std::size_t>(*index)};
}

LargeAnswers::Added LargeAnswers::add(std::string text, std::size_t piece_bytes) {
  const auto handle = next_++;
  Answer answer;
  answer.pieces = utf8_pieces(text, piece_bytes);
  answer.text = std::move(text);
  answer.given.assign(answer.pieces.size(), false);
  answer.left = answer.pieces.size();
  const auto count = answer.pieces.size();
  answers_.emplace(handle, std::move(answer));
  return {handle, count};
}

std::optional<std::string> LargeAnswers::take(const PieceRequest& request) {
  const auto it = answers_.find(request.answer);
  if (it == answers_.end())
    return std::nullopt;
  auto& answer = it->second;
  if (request.index >= answer.pieces.size() || answer.given[request.index])
    return std::nullopt;
  const auto [offset, length] = answer.pieces[request.index];
  std::string piece = answer.text.substr(offset, length);
  answer.given[request.index] = true;
  if (--answer.left == 0)
    answers_.erase(it);
  return piece;
}

Result<std::variant<std::uint64_t, std::string>> CallParts::add(std::string_view message) {
  const auto colon = message.find(':');
  std::uint64_t call = 0;
  const auto number = message.substr(0, colon);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), call);
  if (colon == std::string_view::npos || number.empty() || error != std::errc{} ||
      end != number.data() + number.size() || colon + 1 >= message.size() ||
      (message[colon + 1] != '0' && message[colon + 1] != '1')) {
    return fail("malformed part of a call");
  }
  const bool last = message[colon + 1] == '1';
  const auto part = message.substr(colon + 2);
  auto it = calls_.end();
  if (call == 0) {
    it = calls_.emplace(next_++, std::string()).first;
  } else {
    it = calls_.find(call);
    if (it == calls_.end()) return fail("no such call in parts");
  }
  it->second.append(part);
  using Part = std::variant<std::uint64_t, std::string>;
  if (!last) return Part{std::in_place_index<0>, it->first};
  std::string whole = std::move(it->second);
  calls_.erase(it);
  return Part{std::in_place_index<1>, std::move(whole)};
}

const std::string& bridge_world_script() {
  // A call arrives as "<id>:<message text>". Its reply leaves as
  // "<id>:1<answer text>" or "<id>:0<error message>"; a large answer, which
  // comes as the number of its pieces, leaves piece by piece in order as
  // "<id>:2<piece>" and "<id>:1<last piece>". Texts cross between the worlds
  // as they are, so an answer is handed on without being encoded again.
  static const std::string script = R"js((() => {
  const handler = window.webkit.messageHandlers.quorvell;
  const pieceHandler = window.webkit.messageHandlers.quorvellPiece;
  const partHandler = window.webkit.messageHandlers.quorvellCallPart;
  // A long call goes in parts, each after the last was taken, so that other
  // calls are served in between. A part never ends between the two halves
  // of a character beyond the basic plane.
  const PART = )js" + std::to_string(kBridgeCallPartUnits) + R"js(;
  const send = async (text) => {
    if (text.length <= PART) return handler.postMessage(text);
    let call = 0;
    for (let at = 0; ; ) {
      let end = Math.min(text.length, at + PART);
      const unit = text.charCodeAt(end - 1);
      if (end < text.length && unit >= 0xd800 && unit <= 0xdbff) end--;
      const last = end === text.length;
      const answer = await partHandler.postMessage(call + (last ? ":1" : ":0") + text.slice(at, end));
      if (last) return answer;
      call = answer;
      at = end;
    }
  };
  const reply = (detail) => document.dispatchEvent(new CustomEvent("quorvell:reply", { detail }));
  const failed = (id) => (error) => reply(id + ":0" + String(error && error.message !== undefined ? error.message : error));
  // Every piece is asked for at once; they are handed on in their order.
  const fetchPieces = (id, { answer, pieces }) => {
    const arrived = [];
    let next = 0;
    let broken = false;
    for (let i = 0; i < pieces; i++) {
      pieceHandler.postMessage(answer + ":" + i).then((piece) => {
        if (broken) return;
        arrived[i] = String(piece);
        for (; next < pieces && arrived[next] !== undefined; next++) {
          reply(id + (next === pieces - 1 ? ":1" : ":2") + arrived[next]);
          arrived[next] = null;
        }
      }, (error) => {
        if (broken) return;
        broken = true;
        failed(id)(error);
      });
    }
  };
  document.addEventListener("quorvell:call", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const colon = detail.indexOf(":");
    const id = detail.slice(0, colon);
    if (colon < 1 || !/^[0-9]+$/.test(id)) return;
    send(detail.slice(colon + 1)).then((answer) => {
      if (typeof answer === "string") reply(id + ":1" + answer);
      else fetchPieces(id, answer);
    }, failed(id));
  });
  window.__quorvellEmit = (id, event, payload) => document.dispatchEvent(
    new CustomEvent("quorvell:event", { detail: JSON.stringify({ id, event, payload }) }));
})();)js";
  return script;
}

const std::string& bridge_page_script() {
  // A large answer comes in pieces, which go on to a worker as they arrive;
  // it joins and parses them there, since parsing a long answer here would
  // hold up drawing for a noticeable while.
  static const std::string script = R"js((() => {
  if (window.__QUORVELL__) return;
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  const settle = (call, parse) => {
    let value;
    try { value = parse(); } catch (e) { call.reject(String(e)); return; }
    call.resolve(value);
  };
  // The worker takes [id, piece] and [id, last piece, true], which it answers
  // with [id, true, value] or [id, false, message], and [id] to forget one.
  const JOINER = "const parts = new Map(); onmessage = (e) => { const [id, piece, last] = e.data; " +
    "if (piece === undefined) { parts.delete(id); return; } " +
    "const got = parts.get(id) || []; got.push(piece); " +
    "if (!last) { parts.set(id, got); return; } parts.delete(id); " +
    "let r; try { r = [id, true, JSON.parse(got.join(''))]; } catch (x) { r = [id, false, String(x)]; } postMessage(r); };";
  let joinerUrl = null;
  let joiner = null;
  // Calls whose pieces went to the worker, and the pieces of those that could not.
  const joining = new Map();
  const stopJoiner = () => {
    if (joiner) joiner.terminate();
    joiner = null;
  };
  const joinerFailed = () => {
    stopJoiner();
    for (const [id, entry] of joining) if (entry.here === undefined) {
      joining.delete(id);
      entry.call.reject("the answer could not be read");
    }
  };
  const startJoiner = () => {
    joinerUrl = joinerUrl || URL.createObjectURL(new Blob([JOINER], { type: "text/javascript" }));
    joiner = new Worker(joinerUrl);
    joiner.onmessage = (event) => {
      const [id, ok, value] = event.data;
      const entry = joining.get(id);
      joining.delete(id);
      if (![...joining.values()].some((e) => e.here === undefined)) stopJoiner();
      if (!entry) return;
      if (ok) entry.call.resolve(value); else entry.call.reject(value);
    };
    joiner.onerror = joinerFailed;
  };
  const pieceArrived = (id, call, piece, last) => {
    let entry = joining.get(id);
    if (!entry) {
      entry = { call };
      try {
        if (!joiner) startJoiner();
      } catch (e) {
        // No worker here: the pieces are kept and parsed on this thread.
        entry.here = [];
      }
      joining.set(id, entry);
    }
    if (entry.here) {
      entry.here.push(piece);
      if (last) { joining.delete(id); settle(call, () => JSON.parse(entry.here.join(""))); }
      return;
    }
    joiner.postMessage(last ? [id, piece, true] : [id, piece]);
  };
  document.addEventListener("quorvell:reply", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const colon = detail.indexOf(":");
    const id = Number(detail.slice(0, colon));
    const call = pending.get(id);
    if (!call) return;
    const flag = detail[colon + 1];
    const text = detail.slice(colon + 2);
    if (flag !== "2") pending.delete(id);
    if (flag === "0") {
      const entry = joining.get(id);
      if (entry) {
        joining.delete(id);
        if (entry.here === undefined && joiner) joiner.postMessage([id]);
      }
      call.reject(text);
    } else if (flag === "2" || joining.has(id)) {
      pieceArrived(id, call, text, flag === "1");
    } else {
      settle(call, () => JSON.parse(text));
    }
  });
  document.addEventListener("quorvell:event", (event) => {
    if (typeof event.detail !== "string") return;
    const { id, event: name, payload } = JSON.parse(event.detail);
    const listener = listeners.get(id);
    if (listener && listener.event === name) listener.handler(JSON.parse(payload));
  });
  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      if (typeof cmd !== "string") { reject("the command name must be a text"); return; }
      const id = nextCall++;
      let message;
      try { message = JSON.stringify({ cmd, args: args === undefined ? {} : args }); }
      catch (e) { reject(String(e)); return; }
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent("quorvell:call", { detail: id + ":" + message }));
    });
  }
  async function listen(event, handler) {
    if (typeof handler !== "function") throw "the listener must be a function";
    const id = nextListener++;
    listeners.set(id, { event, handler });
    try {
      await invoke("plugin:event|listen", { event, handler: id });
    } catch (e) {
      listeners.delete(id);
      throw e;
    }
    return id;
  }
  async function unlisten(event, id) {
    listeners.delete(id);
    await invoke("plugin:event|unlisten", { event, eventId: id });
  }
  Object.defineProperty(window, "__QUORVELL__", {
    value: Object.freeze({ invoke, listen, unlisten }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)js";
  return script;
}

std::string bridge_emit_script(std::uint64_t handler, std::string_view event,
                               const nlohmann::json& payload) {
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  return "window.__quorvellEmit(" + std::to_string(handler) + "," +
         nlohmann::json(std::string(event)).dump(-1, ' ', false, kReplace) + "," +
         nlohmann::json(payload.dump(-1, ' ', false, kReplace)).dump() + ");";
}

} // namespace quorvell
