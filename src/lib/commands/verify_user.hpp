#pragma once
// The command "verify_user": looks an e-mail address up on the web service
// and answers the address the service states for the account.

#include <string>
#include <string_view>

#include "net/http_client.hpp"
#include "shell/command_call.hpp"

namespace quorvell {

// Every byte of the UTF-8 text except ASCII letters, digits and "-._~" as
// "%" and two upper-case hexadecimal digits.
std::string percent_encode_query_value(std::string_view text);

// BASE + "/api/desktop/verify?email=" + the encoded address.
std::string verify_user_url(std::string_view base_url, std::string_view email);

// One look-up: the answered "email", the empty text when the reply carries
// none as a text, or the failure text the page is answered with.
Result<std::string> verify_user(const std::string& email, std::string_view base_url,
                                const ProxyEnvironment& proxies = {});

// The task body of "verify_user": reads "email", looks it up on the
// program's web service and answers {"email": ...}.
void run_verify_user(CommandCall& call);

} // namespace quorvell
