#pragma once

#include <string>
#include <vector>

#include "device/IMEDelegate.h"

namespace testkit {

// Hears the keyboard notifications every input-method delegate gets, as "willShow", "didShow", "willHide"
// and "didHide" in a shared record of calls.
class KeyboardRecorder : public talvik2d::IMEDelegate {
public:
    explicit KeyboardRecorder(std::vector<std::string>* calls) : _calls(calls) {}

protected:
    void keyboardWillShow(talvik2d::KeyboardNotificationInfo&) override { _calls->push_back("willShow"); }
    void keyboardDidShow(talvik2d::KeyboardNotificationInfo&) override { _calls->push_back("didShow"); }
    void keyboardWillHide(talvik2d::KeyboardNotificationInfo&) override { _calls->push_back("willHide"); }
    void keyboardDidHide(talvik2d::KeyboardNotificationInfo&) override { _calls->push_back("didHide"); }

private:
    std::vector<std::string>* _calls;
};

} // namespace testkit
