#pragma once
// Reading a request's parameters: each helper names the parameter in its refusal, so a
// client learns exactly what was wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/Json.h"

namespace Kestrix::Server::Params {

const SortedJson& Require(const SortedJson& params, const char* name);
std::string RequireString(const SortedJson& params, const char* name);
std::optional<std::string> OptionalString(const SortedJson& params, const char* name);
const SortedJson& RequireObject(const SortedJson& params, const char* name);
const SortedJson& RequireArray(const SortedJson& params, const char* name);
std::optional<int32_t> OptionalInt32(const SortedJson& params, const char* name);
// False when absent.
bool OptionalBool(const SortedJson& params, const char* name);
// "references": a number or a boolean; 0 when absent.
int ReferenceDepth(const SortedJson& params);

// Parses the request's JSON text: an empty text is an empty object; anything but a JSON
// object, nesting deeper than the limit, or a text holding U+0000 is refused as InvalidData.
SortedJson ParseRequest(std::string_view text);

}  // namespace Kestrix::Server::Params
