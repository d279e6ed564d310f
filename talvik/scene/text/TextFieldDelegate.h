#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/Mat4.h"

namespace talvik2d {

class Renderer;
class TextFieldTTF;

// May veto a text field's attach, detach, insertions and deletions, or take over its visit: true means handled.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*length*/) {
        return false;
    }
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*length*/) {
        return false;
    }
    virtual bool onFieldVisit(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                              uint32_t /*flags*/) {
        return false;
    }
};

} // namespace talvik2d
