// Converts scene-editor XML projects into binary scene exports (".zxb"), as the editor exports them.
//   talvik-editor-convert PROJECT.xml OUT.zxb [--simulator]
// --simulator writes the simulator's form (sub-images of marked sheets as plain files, nested projects'
// paths as written).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor-support/scene-editor/loader/EditorXmlConverter.h"

int main(int argc, char** argv) {
    if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--simulator") != 0) || argc > 4) {
        std::fprintf(stderr, "usage: %s PROJECT.xml OUT.zxb [--simulator]\n", argv[0]);
        return 2;
    }
    const bool simulator = argc == 4;
    // The engine's file lookup resolves relative names against its search paths, not the shell's folder.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argv[1], error);
    const std::string project = error ? std::string(argv[1]) : absolute.lexically_normal().string();
    talvik2d::EditorXmlConverter* converter = talvik2d::EditorXmlConverter::getInstance();
    converter->setSimulator(simulator);
    flatbuffers::FlatBufferBuilder* builder =
        simulator ? converter->convertFileForSimulator(project) : converter->convertFile(project);
    if (!builder) {
        std::fprintf(stderr, "%s: not a readable editor project\n", argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    const bool written =
        out && std::fwrite(builder->GetBufferPointer(), 1, builder->GetSize(), out) == builder->GetSize();
    if (out) std::fclose(out);
    converter->releaseBuilder();
    if (!written) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
