#pragma once

// The hand-written functions of the script object "gl" that fill output parameters, take arrays of object
// names or return text whose length only GL knows (declared with the tables' others in gl_functions.hpp).
#include <string>
#include <vector>

namespace talvik2d {

// The names of an extension list as "getSupportedExtensions" returns them: cut at every blank or comma and
// at the end, the character after a cut never cutting again.
std::vector<std::string> jsb_split_extension_names(const char* text);

} // namespace talvik2d
