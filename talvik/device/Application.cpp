#include "device/Application.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "device/FileUtils.h"
#include "device/PropertyList.h"
#include "device/linux/FileUtilsApple.h"
#include "device/linux/FrameHeap.h"
#include "device/linux/URLOpener.h"
#include "device/linux/ZQDirectorCaller.h"
#include "runtime/Value.h"

namespace talvik2d {

namespace {

Application* s_sharedApplication = nullptr;
char s_languageCode[3] = {0, 0, 0};

// The user's first preferred language: the first entry of LANGUAGE, else the locale of messages.
std::string preferredLocale() {
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string first(list, std::strcspn(list, ":"));
        if (!first.empty()) return first;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return std::string();
}

} // namespace

Application::Application() { s_sharedApplication = this; }

Application::~Application() {
    if (s_sharedApplication == this) s_sharedApplication = nullptr;
}

Application* Application::getInstance() { return s_sharedApplication; }

int Application::run() {
    keepHeapBetweenFrames();
    if (applicationDidFinishLaunching()) ZQDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(float interval) {
    ZQDirectorCaller::sharedDirectorCaller()->setAnimationInterval(static_cast<double>(interval));
}

std::string Application::languageCodeOfLocale(const std::string& locale) {
    const std::string code = locale.substr(0, locale.find_first_of("_-.@"));
    if (code.empty() || code == "C" || code == "POSIX") return "en";
    std::string lower;
    for (char c : code) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

LanguageType Application::languageTypeOfCode(const std::string& code) {
    static const struct {
        const char* code;
        LanguageType type;
    } table[] = {
        {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
        {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
        {"bg", LanguageType::BULGARIAN},
    };
    for (const auto& entry : table)
        if (code == entry.code) return entry.type;
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage() { return languageTypeOfCode(languageCodeOfLocale(preferredLocale())); }

const char* Application::getCurrentLanguageCode() {
    const std::string code = languageCodeOfLocale(preferredLocale());
    const size_t n = code.size() < 2 ? code.size() : 2;
    std::memset(s_languageCode, 0, sizeof s_languageCode);
    std::memcpy(s_languageCode, code.data(), n);
    return s_languageCode;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    // A desktop reports no pad idiom.
    return Platform::IPHONE;
}

std::string Application::getVersion() {
    // The bundle's own metadata at its root: not looked up over the search paths, never decrypted.
    auto* files = dynamic_cast<FileUtilsApple*>(FileUtils::getInstance());
    if (!files || files->getBundlePath().empty()) return std::string();
    ssize_t size = 0;
    unsigned char* bytes = files->getFileData(files->getBundlePath() + "Info.plist", "rb", &size);
    Value root;
    const bool parsed = bytes && size > 0 && PropertyList::parse(bytes, static_cast<size_t>(size), root);
    std::free(bytes);
    if (!parsed || root.getType() != Value::Type::MAP) return std::string();
    const ValueMap& info = root.asValueMap();
    auto it = info.find("CFBundleShortVersionString");
    if (it == info.end() || it->second.getType() != Value::Type::STRING) return std::string();
    return it->second.asString();
}

bool Application::openURL(const std::string& url) { return URLOpener::open(url); }

} // namespace talvik2d
