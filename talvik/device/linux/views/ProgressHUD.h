#pragma once

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

// A busy indicator over a view: a dark rounded box with a ring of dots in the middle of the view, taking
// the touches on it while shown.
class ProgressHUD : public UIView {
public:
    explicit ProgressHUD(const Rect& frame);
    ~ProgressHUD() override;
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const ViewPtr& view, bool animated);
    // Removes the front-most indicator of the view; false when it has none.
    static bool hideHUDForView(const ViewPtr& view, bool animated);
    static std::shared_ptr<ProgressHUD> HUDForView(const ViewPtr& view);
    void drawContent(ViewPainter& painter, const Rect& rectOnScreen, float alpha) override;

private:
    DrawNode* _ring = nullptr;
};

} // namespace viewkit
} // namespace talvik2d
