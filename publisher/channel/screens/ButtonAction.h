#pragma once
// A button's action that calls a method of the page it belongs to while the page lives: the page is held
// weakly, so a button outliving its page does nothing.
#include <functional>
#include <memory>

#include "device/linux/views/UIButton.h"

namespace talvik2d {
namespace publisher {

template <class Page> std::function<void(viewkit::UIButton*)> action(Page* page, void (Page::*method)()) {
    auto self = page->weak_from_this();
    return [self, method](viewkit::UIButton*) {
        if (auto p = std::static_pointer_cast<Page>(self.lock())) ((*p).*method)();
    };
}

template <class Page>
std::function<void(viewkit::UIButton*)> action(Page* page, void (Page::*method)(viewkit::UIButton*)) {
    auto self = page->weak_from_this();
    return [self, method](viewkit::UIButton* button) {
        if (auto p = std::static_pointer_cast<Page>(self.lock())) ((*p).*method)(button);
    };
}

} // namespace publisher
} // namespace talvik2d
