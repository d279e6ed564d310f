// JSON model bundles (".z3t") of every format version, with values of any type where numbers, strings,
// arrays and matrices are expected.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "Model3DFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    model3dfuzz::loadModel(fuzzinput::writeScratchFile(data, size, ".z3t"));
    return 0;
}
