#include "device/PropertyList.h"

#include <cstring>

#include "device/PlistBinary.h"
#include "device/PlistXML.h"
#include "runtime/StringUtils.h"

namespace talvik2d {

bool PropertyList::parse(const unsigned char* bytes, size_t size, Value& root) {
    if (!bytes || size == 0) return false;
    if (PlistBinary::hasHeader(bytes, size)) return PlistBinary::read(bytes, size, root);
    return PlistXML::read(reinterpret_cast<const char*>(bytes), size, root);
}

bool PropertyList::serialize(const Value& root, Format format, std::string& out) {
    if (!isWritable(root)) return false;
    return format == Format::Binary ? PlistBinary::write(root, out) : PlistXML::write(root, out);
}

bool PropertyList::isWritableKey(const std::string& key) {
    std::u16string ignored;
    return StringUtils::convertUtf8ToUtf16(key, ignored);
}

bool PropertyList::isWritable(const Value& value) {
    switch (value.getType()) {
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
    case Value::Type::VECTOR:
    case Value::Type::MAP:
        return true;
    case Value::Type::STRING:
        return isWritableKey(value.asString());
    default:
        return false;
    }
}

} // namespace talvik2d
