#include "runtime/__String.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "device/FileUtils.h"
#include "runtime/DataVisitor.h"
#include "runtime/StringUtils.h"

namespace talvik2d {

bool __String::equalsObject(const Ref* other) const {
    const auto* text = dynamic_cast<const __String*>(other);
    return text && text->_string == _string;
}

void __String::dispatchToVisitor(DataVisitor* visitor) const {
    if (visitor) visitor->visit(this);
}

__String* __String::clone() const { return create(_string); }

__String* __String::create(const std::string& text) {
    auto* ret = new (std::nothrow) __String(text);
    if (ret) ret->autorelease();
    return ret;
}

__String* __String::createWithContentsOfFile(const std::string& filename) {
    return create(FileUtils::getInstance()->getStringFromFile(filename));
}

__String* __String::createWithFormat(const char* fmt, ...) {
    auto* ret = create("");
    if (!ret) return nullptr;
    va_list args;
    va_start(args, fmt);
    StringUtils::formatV(ret->_string, fmt, args);
    va_end(args);
    return ret;
}

bool __String::assignFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const bool ok = StringUtils::formatV(_string, fmt, args);
    va_end(args);
    return ok;
}

int __String::compare(const char* text) const { return std::strcmp(_string.c_str(), text ? text : ""); }

} // namespace talvik2d
