// The public C++ interface of the engine: a game that embeds it includes this header and links talvik.
#pragma once

// Core runtime
#include "runtime/AutoreleasePool.h"
#include "runtime/Console.h"
#include "runtime/Data.h"
#include "runtime/Log.h"
#include "runtime/Map.h"
#include "runtime/Ref.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/Vector.h"
#include "runtime/zqArray.h"

// Platform layer
#include "device/linux/EGLOffscreenContext.h"
