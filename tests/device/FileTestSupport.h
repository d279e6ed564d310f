#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "device/ResourceNameMapping.h"
#include "device/linux/FileUtilsApple.h"
#include "runtime/XXTEAUtil.h"

namespace filetest {

namespace fs = std::filesystem;

inline std::string fixture(const std::string& relative) {
    return std::string(TALVIK_FIXTURES_DIR) + "/files/" + relative;
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string dataText(const talvik2d::Data& data) {
    return data.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
}

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "talvik-files-XXXXXX").string();
        _path = mkdtemp(&pattern[0]) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!_path.empty()) fs::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Sign and key of the signed-file tests.
inline const std::string kSign = "TVKSIGN";
inline const std::string kCipherKey = "file-rules-key";

inline std::string signedBytes(const std::string& plain) {
    uint32_t length = 0;
    unsigned char* cipher = talvik2d::XXTEAUtil::xxtea_encrypt(
        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<uint32_t>(plain.size()),
        reinterpret_cast<const unsigned char*>(kCipherKey.data()), static_cast<uint32_t>(kCipherKey.size()), &length);
    std::string out = kSign + std::string(reinterpret_cast<char*>(cipher), length);
    std::free(cipher);
    return out;
}

inline void enableDecryption() {
    talvik2d::XXTEAUtil::getInstance()->setKeyAndSign(kCipherKey.data(), static_cast<uint32_t>(kCipherKey.size()),
                                                      kSign.data(), static_cast<uint32_t>(kSign.size()));
}

// The process-wide state the file rules read, back to what a new process has.
inline void resetFileState() {
    talvik2d::FileUtils::destroyInstance();
    talvik2d::s_resourceKey.clear();
    talvik2d::s_resourceNameMap.clear();
    talvik2d::XXTEAUtil::getInstance()->setKeyAndSign(nullptr, 0, nullptr, 0);
    talvik2d::FileUtils::setDelegate(nullptr);
}

// A FileUtils whose file system is a set of names; records every existence test in order.
class ProbeFileUtils : public talvik2d::FileUtils {
public:
    static ProbeFileUtils* install() {
        auto* probe = new ProbeFileUtils();
        probe->init();
        talvik2d::FileUtils::setDelegate(probe);
        return probe;
    }
    std::string getWritablePath() const override { return "/nowhere/"; }
    bool isFileExistInternal(const std::string& path) const override {
        probes.push_back(path);
        return existing.count(path) > 0;
    }
    std::set<std::string> existing;
    mutable std::vector<std::string> probes;
};

// The real back-end with its bundle on a fixture folder.
inline talvik2d::FileUtilsApple* installBackEnd(const std::string& bundle) {
    talvik2d::FileUtils::destroyInstance();
    auto* files = static_cast<talvik2d::FileUtilsApple*>(talvik2d::FileUtils::getInstance());
    files->setBundlePath(bundle);
    return files;
}

class FileRulesTest : public ::testing::Test {
protected:
    void SetUp() override { resetFileState(); }
    void TearDown() override { resetFileState(); }
};

} // namespace filetest
