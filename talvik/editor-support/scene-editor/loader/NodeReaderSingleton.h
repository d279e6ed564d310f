#pragma once

#include <new>

#include "editor-support/scene-editor/loader/NodeReaderProtocol.h"
#include "runtime/Ref.h"

namespace talvikstudio {

// Readers are singletons, made on first use and kept for the process; the factory's record for a reader
// hands out that one object.
template <class T> class NodeReaderSingleton : public talvik2d::Ref, public NodeReaderProtocol {
public:
    static T* getInstance() {
        static T* instance = new (std::nothrow) T();
        return instance;
    }
    static talvik2d::Ref* createInstance() { return getInstance(); }
};

} // namespace talvikstudio
