// Signed, enciphered files as the file utilities read them, the cipher routine on any bytes, and its round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzInput.h"
#include "device/FileUtils.h"
#include "runtime/Data.h"
#include "runtime/XXTEAUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using talvik2d::XXTEAUtil;
    static const unsigned char key[] = "fuzz-key-0123456";
    static const bool signing = [] {
        XXTEAUtil::getInstance()->setKeyAndSign(reinterpret_cast<const char*>(key), 16, "TLVK", 4);
        return true;
    }();
    (void)signing;
    uint32_t length = 0;
    std::free(XXTEAUtil::xxtea_decrypt(data, uint32_t(size), key, 16, &length));

    // A file that starts with the sign is deciphered on reading, as binary and as text.
    const std::string& path = fuzzinput::writeScratchFile(data, size, "-signed.bin");
    talvik2d::FileUtils* files = talvik2d::FileUtils::getInstance();
    const talvik2d::Data read = files->getDataFromFile(path);
    (void)files->getStringFromFile(path);
    if (!XXTEAUtil::getInstance()->isEncrypted(data, ssize_t(size)) && read.getSize() != ssize_t(size))
        __builtin_trap(); // unsigned files come back as they are

    // Whatever is enciphered reads back as it was.
    uint32_t cipherLength = 0;
    unsigned char* cipher = XXTEAUtil::xxtea_encrypt(data, uint32_t(size), key, 16, &cipherLength);
    if (!cipher) {
        if (size) __builtin_trap();
        return 0;
    }
    uint32_t back = 0;
    unsigned char* plain = XXTEAUtil::xxtea_decrypt(cipher, cipherLength, key, 16, &back);
    if (!plain || back != size || std::memcmp(plain, data, size) != 0) __builtin_trap();
    std::free(plain);
    std::free(cipher);
    return 0;
}
