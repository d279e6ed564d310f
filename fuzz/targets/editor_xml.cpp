// Editor XML projects from outside: converted in both forms, then the export form's buffer loaded as the
// loader loads a file (verified first).
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "SilentAudio.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Audio holders of the file get sound components.
    fuzzaudio::silence();
    const std::string text(reinterpret_cast<const char*>(data), size);
    talvik2d::EditorXmlConverter* converter = talvik2d::EditorXmlConverter::getInstance();
    for (bool simulator : {true, false}) {
        converter->setSimulator(simulator);
        if (flatbuffers::FlatBufferBuilder* builder = converter->convertText(text, simulator)) {
            talvik2d::Data bytes;
            bytes.copy(builder->GetBufferPointer(), static_cast<ssize_t>(builder->GetSize()));
            converter->releaseBuilder();
            talvik2d::ZXLoader::createNodeFromBuffer(bytes, nullptr);
        }
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
