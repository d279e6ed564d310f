#include "app/AppController.h"

#include "app/AppDelegate.h"
#include "device/GLView.h"
#include "runtime/Director.h"

namespace talvik2d {

bool AppController::launch(AppDelegate& application, GLView* view) {
    // The statistics client is told the product code and the channel; "1200" when the SDK names none.
    _statisticsChannelCode = _settings.channelCode.empty() ? std::string("1200") : _settings.channelCode;
    if (view) Director::getInstance()->setOpenGLView(view);
    return application.applicationDidFinishLaunching();
}

} // namespace talvik2d
