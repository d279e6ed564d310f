#pragma once

// Hand-written node setters and world-space conversions, file functions, program, program-state and texture
// functions.
// Scripting code only.
#include <jsapi.h>

namespace talvik2d {

// Defines them on the prototypes of zq.Node, zq.FileUtils, zq.GLProgram, zq.GLProgramState and zq.Texture2D, over the
// generated functions of the same names.
void jsb_register_node_and_file_additions(JSContext* cx);

} // namespace talvik2d
