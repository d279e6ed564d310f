// Armature files in the JSON form from outside: registered, every armature built, every movement played.
#include "ArmatureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    armaturefuzz::exercise(data, size, ".json");
    return 0;
}
