#pragma once

#include "scene/graph/Sprite.h"

namespace talvik2d {

// The sprite of one letter of a label: it never draws itself but writes its quad into the label's batch atlas
// whenever its transform or colour changes.
class LabelLetter : public Sprite {
public:
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    void setVisible(bool visible) override;
    void draw(Renderer*, const Mat4&, uint32_t) override {}
    void updateTransform() override;
    void updateColor() override;

    bool isLetterVisible() const { return _letterVisible; }

private:
    bool _letterVisible = true;
};

} // namespace talvik2d
