#include "publisher/channel/screens/XWSuWebVC.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

std::shared_ptr<UILabel> addAddressLabel(const ViewPtr& page) {
    auto label = UILabel::make(Rect(15, 20, page->bounds().size.width - 30, 60));
    label->setNumberOfLines(0);
    label->setFont(UIFont::system(13));
    label->setTextColor(UIColor::rgb(102, 102, 102));
    page->addSubview(label);
    return label;
}

void XWSuWebVC::viewDidLoad() {
    XWBaseVC::viewDidLoad();
    view()->setBackgroundColor(UIColor::white());
    addressLabel = addAddressLabel(view());
}

void XWSuWebVC::viewWillAppear() {
    XWBaseVC::viewWillAppear();
    hiddenNavBar(false);
    setTitle(name);
    addressLabel->setText(url);
}

} // namespace publisher
} // namespace talvik2d
