#include "shell/command_call.hpp"

#include "util/json_describe.hpp"

namespace quorvell {

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (sink_) answer(false, kDroppedMessage);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (sink_) answer(false, kDroppedMessage);
}

void Responder::resolve(const nlohmann::json& value) { answer(true, value.dump()); }

void Responder::resolve_json_text(std::string json_text) { answer(true, std::move(json_text)); }

void Responder::reject(std::string message) { answer(false, std::move(message)); }

void Responder::answer(bool ok, std::string text) {
  auto sink = std::exchange(sink_, nullptr);
  if (sink) sink(ok, std::move(text));
}

std::string invalid_args_message(const std::string& key, const std::string& command,
                                 const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}

Result<nlohmann::json> read_command_argument(const CommandCall& call, const std::string& key) {
  if (std::holds_alternative<RawBytes>(call.payload)) {
    return fail(invalid_args_message(key, call.name,
                                     "command " + call.name + " expected a value for key " + key +
                                         " but the IPC call used a bytes payload"));
  }
  const auto& args = std::get<nlohmann::json>(call.payload);
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end()) return *it;
  }
  return fail(
      invalid_args_message(key, call.name, "command " + call.name + " missing required key " + key));
}

Result<std::string> read_string_argument(const CommandCall& call, const std::string& key) {
  auto value = read_command_argument(call, key);
  if (!value) return Unexpected<Error>{std::move(value).error()};
  if (!value->is_string()) {
    return fail(invalid_args_message(key, call.name, invalid_type_detail(*value, "a string")));
  }
  return value->get<std::string>();
}

} // namespace quorvell
