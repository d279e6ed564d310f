// A game that embeds the engine: the umbrella header and the one library are all it needs.
#include "talvik2d.h"

#include <cstdio>

class Probe : public talvik2d::Ref {};

int main() {
    auto* probe = new Probe();
    probe->autorelease();
    probe->retain();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    const unsigned count = probe->getReferenceCount();
    probe->release();
    std::printf("reference count after clear: %u\n", count);
    return count == 1 ? 0 : 1;
}
