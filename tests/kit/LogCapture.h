#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testkit {

// What the engine's log wrote to standard output while body ran.
inline std::string capturedLog(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

} // namespace testkit
