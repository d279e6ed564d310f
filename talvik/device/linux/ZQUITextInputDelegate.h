#pragma once

#include <cstddef>
#include <string>

namespace talvik2d {

class ZQUITextInput;

// What a native text input asks its owner and tells it. Ranges are UTF-16 units of the current text.
class ZQUITextInputDelegate {
public:
    virtual ~ZQUITextInputDelegate() = default;
    // Asked before the input takes the keyboard; false keeps it from editing.
    virtual bool textInputShouldBeginEditing(ZQUITextInput* /*input*/) { return true; }
    // Asked before the input gives the keyboard up; false keeps it editing.
    virtual bool textInputShouldEndEditing(ZQUITextInput* /*input*/) { return true; }
    // The return key of a single-line input (a multi-line one types a line break instead).
    virtual void textInputShouldReturn(ZQUITextInput* /*input*/) {}
    // Asked before the user's change replaces that range with the replacement; false refuses it whole.
    virtual bool textInputShouldChangeText(ZQUITextInput* /*input*/, size_t /*location*/, size_t /*length*/,
                                           const std::string& /*replacement*/) {
        return true;
    }
    // After every change the user made, composition steps included (hasMarkedText() tells them apart).
    virtual void textInputDidChange(ZQUITextInput* /*input*/) {}
};

} // namespace talvik2d
