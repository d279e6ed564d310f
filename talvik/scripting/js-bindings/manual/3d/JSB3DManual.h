#pragma once

// The 3D module's hand-written functions, registered right after the generated module (whose constructors
// and prototypes they extend): asynchronous sprite creation with a script callback, and the results that are
// plain script objects (a sprite's box, a mesh's vertex attribute, a bundle's triangles, a terrain's heights)
// and the plain descriptions of terrains. Free of the engine's headers, so the shell can name the registrar
// (generated from auto/3d/3d.places).
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

struct DetailMap;
struct TerrainData;

void js_talvik2dx_3d_register_manual(JSContext* cx, JS::Handle<JSObject*> global);

// A plain terrain description {heightMap, alphaMap, chunkSize, mapHeight, mapScale, detailMap: [{file, size}]};
// an alpha map left out, undefined or null is none.
// False, logged and raised, when a field other than the detail maps does not convert; a detail map that does
// not convert keeps its defaults (logged, nothing raised), and past four maps the first four are taken.
bool jsval_to_TerrainData(JSContext* cx, JS::Handle<JS::Value> v, TerrainData* out);
bool jsval_to_DetailMap(JSContext* cx, JS::Handle<JS::Value> v, DetailMap* out);

} // namespace talvik2d
