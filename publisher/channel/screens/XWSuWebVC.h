#pragma once

#include "publisher/channel/screens/XWBaseVC.h"

namespace talvik2d {
namespace publisher {

// The page's address as text at its top, until pages have a web view to show them.
std::shared_ptr<viewkit::UILabel> addAddressLabel(const viewkit::ViewPtr& page);

// A platform page pushed on a navigation controller, titled with its name. The page's content needs a web
// view, which this layer does not have yet: the address is kept and shown as text.
class XWSuWebVC : public XWBaseVC {
public:
    void viewDidLoad() override;
    void viewWillAppear() override;
    std::string name;
    std::string url;
    bool isShowSuperVc = false;
    std::shared_ptr<viewkit::UILabel> addressLabel;
};

} // namespace publisher
} // namespace talvik2d
