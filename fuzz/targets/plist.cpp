// Property lists in both forms, and what a read list writes back as: the written form must read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/PropertyList.h"
#include "runtime/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::Value root;
    if (!talvik2d::PropertyList::parse(data, size, root)) return 0;
    for (auto format : {talvik2d::PropertyList::Format::XML, talvik2d::PropertyList::Format::Binary}) {
        std::string written;
        if (!talvik2d::PropertyList::serialize(root, format, written)) continue;
        talvik2d::Value back;
        if (!talvik2d::PropertyList::parse(reinterpret_cast<const unsigned char*>(written.data()), written.size(),
                                           back))
            __builtin_trap(); // a list the engine wrote that it cannot read: data lost on save
    }
    return 0;
}
