#include "runtime/EmptyString.h"

namespace talvik2d {

const std::string EMPTY_STRING;

} // namespace talvik2d
