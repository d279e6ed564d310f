#include "app/AppController.h"

#include "app/AppDelegate.h"
#include "device/GLView.h"
#include "device/linux/ChannelAggregation.h"
#include "device/linux/DeviceIdentity.h"
#include "publisher/bridge/Datasdk.h"
#include "publisher/bridge/RootViewController.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/screens/ChannelAdapter.h"
#include "runtime/Director.h"

namespace talvik2d {

bool AppController::launch(AppDelegate& application, GLView* view) {
    using publisher::PublisherSettings;
    PublisherSettings* settings = PublisherSettings::getInstance();
    // The package and the bridge share the shell's product code and key.
    if (!_settings.productCode.empty())
        settings->set(PublisherSettings::kProductCode, _settings.productCode);
    else
        _settings.productCode = settings->text(PublisherSettings::kProductCode);
    if (!_settings.productKey.empty())
        settings->set(PublisherSettings::kProductKey, _settings.productKey);
    else
        _settings.productKey = settings->text(PublisherSettings::kProductKey);
    ChannelAggregation* package = ChannelAggregation::getInstance();
    package->setConfiguration(settings->withPrefix(PublisherSettings::kPackagePrefix));
    DeviceIdentity::getInstance()->setAdvertising(settings->text(PublisherSettings::kAdvertisingId),
                                                  settings->flag(PublisherSettings::kTrackingConsent));
    if (_settings.channelCode.empty()) package->configValue("com.pelorin.channl", &_settings.channelCode);
    publisher::RootViewController::install();

    // The statistics client is told the product code and the channel; "1200" when the SDK names none.
    _statisticsChannelCode = _settings.channelCode.empty() ? std::string("1200") : _settings.channelCode;
    publisher::Datasdk::defaultInstance()->InitPost(_settings.productCode, _statisticsChannelCode);
    if (view) Director::getInstance()->setOpenGLView(view);
    // The channel SDK's windows go on the frames, and its adapter serves the package's sign-in.
    publisher::ChannelAdapter::install(Director::getInstance());
    return application.applicationDidFinishLaunching();
}

} // namespace talvik2d
