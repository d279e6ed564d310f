#include "PUTypeTranslator.h"

namespace talvik2d {

bool PUPropertyValues::real(float* out) const {
    return PUScriptTranslator::checkPropertyValues(compiler, property, 0, VK_REAL) &&
           PUScriptTranslator::readFloat(property->values.front(), out);
}

bool PUPropertyValues::boolean(bool* out) const {
    return PUScriptTranslator::checkPropertyValues(compiler, property, 0, VK_BOOL) &&
           PUScriptTranslator::readBool(property->values.front(), out);
}

bool PUPropertyValues::uinteger(unsigned int* out) const {
    return PUScriptTranslator::checkPropertyValues(compiler, property, 0, VK_UINT) &&
           PUScriptTranslator::readUInt(property->values.front(), out);
}

bool PUPropertyValues::vector3(Vec3* out) const {
    return PUScriptTranslator::checkPropertyValues(compiler, property, 0, VK_VECTOR3) &&
           PUScriptTranslator::readVector3(property->values.begin(), property->values.end(), out, 3);
}

bool PUPropertyValues::word(std::string* out) const {
    return PUScriptTranslator::checkPropertyValues(compiler, property, 0, VK_STRING) &&
           PUScriptTranslator::readString(property->values.front(), out);
}

} // namespace talvik2d
