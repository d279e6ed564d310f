#pragma once

#include <string>

#include "device/ApplicationProtocol.h"

namespace talvik2d {

// The running application: the one instance through which the director and the scripts reach the
// platform, and the base of the game's own application class. Constructing it makes it the instance.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    // Null before the application object exists.
    static Application* getInstance();

    // The boot, then (when it succeeds) the frame driver's loop is started; 0 either way.
    int run();

    // Hands the interval to the frame driver; the director calls it whenever its animation starts.
    void setAnimationInterval(float interval) override;
    // From the first preferred language of the user's locale settings.
    LanguageType getCurrentLanguage() override;
    // Two letters in a buffer shared by every call (a longer code is cut to two).
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    // "CFBundleShortVersionString" of the "Info.plist" at the root of the bundle (the resource folder);
    // empty when absent.
    std::string getVersion() override;
    // Hands a well-formed URL to the desktop's URL opener, never through a shell.
    bool openURL(const std::string& url) override;

    virtual void applicationScreenSizeChanged(int /*newWidth*/, int /*newHeight*/) {}

    // The language code of a locale identifier ("pt_BR.UTF-8" and "pt-BR" give "pt"; "C" gives "en").
    static std::string languageCodeOfLocale(const std::string& locale);
    // The code's LanguageType; ENGLISH for every code not listed.
    static LanguageType languageTypeOfCode(const std::string& code);
};

} // namespace talvik2d
