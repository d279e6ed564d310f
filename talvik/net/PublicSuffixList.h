#pragma once

#include <string>

namespace talvik2d {
namespace network {

// Whether a domain (lower case, no leading dot) is a public suffix, a name under which anyone may register one
// of their own ("com", "co.uk", a hosting service's shared domain): the system's list through its library,
// opened the first time a cookie names a domain.
bool isPublicSuffix(const std::string& domain);

} // namespace network
} // namespace talvik2d
