#include "widgets/LayoutParameter.h"

#include <new>

namespace talvik2d {
namespace ui {

LayoutParameter* LayoutParameter::create() {
    LayoutParameter* p = new (std::nothrow) LayoutParameter();
    if (p) p->autorelease();
    return p;
}

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* p = createCloneInstance();
    if (p) p->copyProperties(this);
    return p;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return LayoutParameter::create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    LinearLayoutParameter* p = new (std::nothrow) LinearLayoutParameter();
    if (p) p->autorelease();
    return p;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return LinearLayoutParameter::create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) setGravity(linear->_gravity);
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    RelativeLayoutParameter* p = new (std::nothrow) RelativeLayoutParameter();
    if (p) p->autorelease();
    return p;
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return RelativeLayoutParameter::create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        setAlign(relative->_align);
        setRelativeName(relative->_relativeLayoutName);
        setRelativeToWidgetName(relative->_relativeWidgetName);
    }
}

} // namespace ui
} // namespace talvik2d
