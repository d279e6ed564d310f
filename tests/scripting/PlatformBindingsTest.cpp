// The device's static services, the plist parser's own method and the application class as scripts see them:
// none can be made by a script.
#include "CoreModuleFixture.h"

#include <string>

#include "device/Device.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;
using namespace talvik2d;

namespace {

using PlatformBindings = GeneratedBindings;

TEST_F(PlatformBindings, DeviceIsStaticOnlyAndChecksItsArguments) {
    Device::setDPI(132);
    EXPECT_EQ(
        evalToString("[zq.Device.getDPI(), zq.Device.getDPI() === zq.Device.getDPI(),"
                     " zq.Device.vibrate(0), zq.Device.setKeepScreenOn({}), zq.Device.setAccelerometerInterval('0.5'),"
                     " Object.keys(zq.Device).join(':'), typeof zq.Device.prototype.getDPI].join()"),
        "132,true,,,,setAccelerometerEnabled:setAccelerometerInterval:setKeepScreenOn:vibrate:getDPI,undefined");
    Device::setDPI(0);
    const FailureCase cases[] = {
        {"zq.Device.getDPI(1)", "js_talvik2dx_Device_getDPI : wrong number of arguments", false},
        {"zq.Device.vibrate()", "js_talvik2dx_Device_vibrate : wrong number of arguments", false},
        {"zq.Device.vibrate('x')", "js_talvik2dx_Device_vibrate : Error processing arguments", true},
        {"zq.Device.setAccelerometerInterval(undefined)",
         "js_talvik2dx_Device_setAccelerometerInterval : Error processing arguments", true},
        {"new zq.Device()", "Constructor for the requested class is not available, please refer to the API reference.",
         false},
        {"new zq.PlistParser()", "PlistParser : the class has no constructor", false},
        {"zq.PlistParser.getInstance().init()",
         "js_talvik2dx_SAXParser_init : wrong number of arguments: 0, was expecting 1", false},
        {"zq.PlistParser.prototype.init.call(zq.Node.create(), 'UTF-8')",
         "js_talvik2dx_SAXParser_init : Invalid Native Object", true},
        // The application itself comes with the player (the game tests); a test host has none.
        {"new zq.Application()", "Application : the class has no constructor", false},
        {"zq.Application.getInstance(1)", "js_talvik2dx_Application_getInstance : wrong number of arguments", false},
        {"zq.Application.prototype.getVersion.call({})", "js_talvik2dx_Application_getVersion : Invalid Native Object",
         true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("var pp = zq.PlistParser.getInstance();"
                           "[pp.init('UTF-8'), pp instanceof zq.PlistParser, pp._className, pp.__is_ref,"
                           " pp.parse('<plist><dict><key>a</key><integer>3</integer></dict></plist>').a].join()"),
              "true,true,SAXParser,false,3");
}

} // namespace
