#include "publisher/channel/screens/XWSuWebVC.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

void XWSuWebVC::viewDidLoad() {
    XWBaseVC::viewDidLoad();
    view()->setBackgroundColor(UIColor::white());
    addressLabel = UILabel::make(Rect(15, 20, view()->bounds().size.width - 30, 60));
    addressLabel->setNumberOfLines(0);
    addressLabel->setFont(UIFont::system(13));
    addressLabel->setTextColor(UIColor::rgb(102, 102, 102));
    view()->addSubview(addressLabel);
}

void XWSuWebVC::viewWillAppear() {
    XWBaseVC::viewWillAppear();
    hiddenNavBar(false);
    setTitle(name);
    addressLabel->setText(url);
}

} // namespace publisher
} // namespace talvik2d
