#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// What every request method of the SDK shares: filling parameters and reading replies that may be null.
constexpr const char* kServerErrorText = "服务器错误";

// Sets the key only when there is a value.
void putText(ValueMap& parameters, const char* key, const std::optional<std::string>& value);
// A copy of the reply's member, the empty Value when the reply or the member is missing.
Value replyMember(const Value* reply, const char* key);
// The member read as an integer (0 when missing).
int64_t replyStatus(const Value* reply, const char* key);
// The reply as a map (an empty one when it is not a map).
const ValueMap& replyMap(const Value* reply);
// The member's text form, none when it is missing or null.
std::optional<std::string> replyText(const Value* reply, const char* key);

} // namespace publisher
} // namespace talvik2d
