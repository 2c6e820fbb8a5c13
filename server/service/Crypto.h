#pragma once
// Session tokens and the hashes under which secrets are kept.
#include <string>
#include <string_view>

namespace Kestrix::Server {

// 256 random bits from the operating system, as 64 lower-case hexadecimal digits.
std::string NewToken();
// SHA-256 of `text`, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view text);

}  // namespace Kestrix::Server
