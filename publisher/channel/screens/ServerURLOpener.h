#pragma once

#include <string>

namespace talvik2d {
namespace publisher {

// Opens an address that came from the platform's server outside the application: only http, https and the
// box application's scheme, handed to the opener as one argument. False when refused or not started.
bool openServerURL(const std::string& url);
// Whether the opener would take it.
bool isOpenableServerURL(const std::string& url);

} // namespace publisher
} // namespace talvik2d
