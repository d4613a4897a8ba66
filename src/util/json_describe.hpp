#pragma once
// Describes a JSON value the way argument errors name what they met
// ("invalid type: integer `5`, expected a string").

#include <nlohmann/json.hpp>
#include <string>

namespace quorvell {

std::string describe_json_value(const nlohmann::json& value);

// "invalid type: <description>, expected <expected>"
std::string invalid_type_detail(const nlohmann::json& value, const std::string& expected);

} // namespace quorvell
