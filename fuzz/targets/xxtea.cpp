// Signed, enciphered files as the file utilities read them, and the cipher itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/XXTEAUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const unsigned char key[] = "fuzz-key-0123456";
    uint32_t length = 0;
    unsigned char* plain = talvik2d::XXTEAUtil::xxtea_decrypt(data, uint32_t(size), key, 16, &length);
    std::free(plain);
    return 0;
}
