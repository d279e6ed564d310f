#pragma once

// The widgets' value names: the kinds the binding generator reads from the headers (valueKinds(), generated from
// auto/ui/value_names.values), put on the zqui classes by defineValueNames.
#include <vector>

namespace talvik2d {
namespace uimanual {

struct ValueName {
    const char* name;
    int value;
};

struct ValueKind {
    const char* owner; // the zqui class whose header declares it
    const char* kind;  // null: an unnamed enumeration, given on the class only
    std::vector<ValueName> values;
};

// Every kind, in the table's order (generated).
const std::vector<ValueKind>& valueKinds();

} // namespace uimanual
} // namespace talvik2d
