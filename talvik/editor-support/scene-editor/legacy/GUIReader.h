#pragma once

#include <functional>
#include <map>
#include <string>

#include "runtime/Size.h"
#include "runtime/Json.h"
#include "runtime/Value.h"

namespace talvik2d {

class Ref;
namespace ui {
class Widget;
}

// Reader of the older UI files (JSON, or the same in the binary JSON container). It keeps the directory
// of the file being read, which prefixes the file names that the widget readers' JSON forms meet; it
// keeps its value after a read.
class GUIReader {
public:
    // Called on the handler object with the class name, the widget and the parsed "customProperty".
    using CustomWidgetCallback = std::function<void(Ref* handler, const std::string& className, ui::Widget* widget,
                                                    const JsonValue& customProperties)>;

    static GUIReader* getInstance();

    ui::Widget* loadWidgetFromJsonFile(const std::string& fileName);
    ui::Widget* loadWidgetFromBinaryFile(const std::string& fileName);

    // "a.b.c.d" as a*1000 + b*100 + c*10 + d; texts under 7 characters give 0, missing parts count 0.
    static int parseVersion(const std::string& version);

    void recordDesignSize(const std::string& fileName, const Size& size);
    // The recorded size of a file; zero when none was recorded.
    Size getDesignSize(const std::string& fileName) const;
    const ValueMap& getDesignSizes() const { return _designSizes; }

    const std::string& getFileDirectory() const { return _fileDirectory; }
    void setFileDirectory(const std::string& directory) { _fileDirectory = directory; }

    // Widgets of a custom class: the handler and callback that read their "customProperty". The handler is
    // not retained.
    void registerCustomWidget(const std::string& className, Ref* handler, const CustomWidgetCallback& callback);
    Ref* customWidgetHandler(const std::string& className) const;
    CustomWidgetCallback customWidgetCallback(const std::string& className) const;

private:
    GUIReader();

    std::string _fileDirectory;
    ValueMap _designSizes;
    std::map<std::string, Ref*> _customWidgetObjects;
    std::map<std::string, CustomWidgetCallback> _customWidgetCallbacks;
};

} // namespace talvik2d
