#include "publisher/channel/RequestHelpers.h"

#include "publisher/channel/PublisherJson.h"

namespace talvik2d {
namespace publisher {

void putText(ValueMap& parameters, const char* key, const std::optional<std::string>& value) {
    if (value) parameters[key] = Value(*value);
}

Value replyMember(const Value* reply, const char* key) {
    const Value* found = reply ? member(*reply, key) : nullptr;
    return found ? *found : Value();
}

int64_t replyStatus(const Value* reply, const char* key) { return reply ? integerOf(member(*reply, key)) : 0; }

const ValueMap& replyMap(const Value* reply) {
    return reply && reply->getType() == Value::Type::MAP ? reply->asValueMap() : ValueMapNull;
}

std::optional<std::string> replyText(const Value* reply, const char* key) {
    const Value* found = reply ? member(*reply, key) : nullptr;
    if (!found || found->isNull()) return std::nullopt;
    return textForm(found);
}

} // namespace publisher
} // namespace talvik2d
