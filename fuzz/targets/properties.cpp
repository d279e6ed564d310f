// Property and material files, with their nesting and inheritance.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzInput.h"
#include "runtime/Properties.h"

namespace {
void walkProperties(talvik2d::Properties* p) {
    while (const char* name = p->getNextProperty()) p->getString(name);
    while (talvik2d::Properties* nested = p->getNextNamespace()) walkProperties(nested);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzinput::writeScratchFile(data, size, ".material");
    std::unique_ptr<talvik2d::Properties> root(talvik2d::Properties::createNonRefCounted(path));
    if (root) walkProperties(root.get());
    return 0;
}
