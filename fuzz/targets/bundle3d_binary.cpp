// Binary model bundles (".z3b") of every format version: header, section table, meshes, materials,
// node trees, skins and animations.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "Model3DFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    model3dfuzz::loadModel(fuzzinput::writeScratchFile(data, size, ".z3b"));
    return 0;
}
