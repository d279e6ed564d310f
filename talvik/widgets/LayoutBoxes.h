#pragma once

#include "widgets/Layout.h"

namespace talvik2d {
namespace ui {

// Layouts whose type is fixed at creation; they clone as plain layouts of that type.
class HBox : public Layout {
public:
    static HBox* create();
    static HBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    HBox() = default;
};

class VBox : public Layout {
public:
    static VBox* create();
    static VBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    VBox() = default;
};

class RelativeBox : public Layout {
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    RelativeBox() = default;
};

} // namespace ui
} // namespace talvik2d
