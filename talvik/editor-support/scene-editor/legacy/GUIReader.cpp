#include "editor-support/scene-editor/legacy/GUIReader.h"

#include <new>

namespace talvik2d {

GUIReader* GUIReader::getInstance() {
    static GUIReader* instance = new (std::nothrow) GUIReader();
    return instance;
}

} // namespace talvik2d
