#include "shell/bridge.hpp"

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

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return fail("malformed bridge message");
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return fail("the command name must be a text");
  BridgeMessage out;
  out.cmd = cmd->get<std::string>();
  const auto args = parsed.find("args");
  out.args = args == parsed.end() ? nlohmann::json::object() : *args;
  return out;
}

std::string bridge_reply(bool ok, std::string_view text) {
  std::string out(ok ? "1" : "0");
  out += text;
  return out;
}

const std::string& bridge_world_script() {
  static const std::string script = R"js((() => {
  const handler = window.webkit.messageHandlers.quorvell;
  const reply = (id, answer) => document.dispatchEvent(
    new CustomEvent("quorvell:reply", { detail: JSON.stringify({ id, answer }) }));
  document.addEventListener("quorvell:call", (event) => {
    if (typeof event.detail !== "string") return;
    let call;
    try { call = JSON.parse(event.detail); } catch { return; }
    let text;
    try { text = JSON.stringify({ cmd: call.cmd, args: call.args }); }
    catch (e) { reply(call.id, "0" + String(e)); return; }
    handler.postMessage(text).then(
      (answer) => reply(call.id, String(answer)),
      (error) => reply(call.id, "0" + String(error && error.message ? error.message : error)));
  });
  window.__quorvellEmit = (id, event, payload) => document.dispatchEvent(
    new CustomEvent("quorvell:event", { detail: JSON.stringify({ id, event, payload }) }));
})();)js";
  return script;
}

const std::string& bridge_page_script() {
  static const std::string script = R"js((() => {
  if (window.__QUORVELL__) return;
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  document.addEventListener("quorvell:reply", (event) => {
    if (typeof event.detail !== "string") return;
    const { id, answer } = JSON.parse(event.detail);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (answer[0] !== "1") { call.reject(answer.slice(1)); return; }
    let value;
    try { value = JSON.parse(answer.slice(1)); } catch (e) { call.reject(String(e)); return; }
    call.resolve(value);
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
      pending.set(id, { resolve, reject });
      let detail;
      try { detail = JSON.stringify({ id, cmd, args: args === undefined ? {} : args }); }
      catch (e) { pending.delete(id); reject(String(e)); return; }
      document.dispatchEvent(new CustomEvent("quorvell:call", { detail }));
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
