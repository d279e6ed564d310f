// Armature files in the XML form from outside: registered, every armature built, every movement played.
#include "ArmatureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    armaturefuzz::exercise(data, size, ".xml");
    return 0;
}
