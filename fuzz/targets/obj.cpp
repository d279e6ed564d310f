// OBJ models with their material library. The input is the OBJ text, then optionally a line "#MTL" and
// the text of "fuzz.mtl", which the OBJ can name in its mtllib line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzInput.h"

#include "Model3DFuzz.h"

namespace {

void writeFile(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzzinput::scratchPath("-obj") + "/";
    ::mkdir(folder.c_str(), 0700);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n#MTL\n");
    writeFile(folder + "model.obj", input.substr(0, split));
    writeFile(folder + "fuzz.mtl", split == std::string::npos ? std::string() : input.substr(split + 6));
    model3dfuzz::loadModel(folder + "model.obj");
    return 0;
}
