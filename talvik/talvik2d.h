// The public C++ interface of the engine: a game that embeds it includes this header and links talvik.
#pragma once

// Core runtime
#include "runtime/AutoreleasePool.h"
#include "runtime/Base64.h"
#include "runtime/CompressionUtils.h"
#include "runtime/Console.h"
#include "runtime/Data.h"
#include "runtime/DataVisitor.h"
#include "runtime/Log.h"
#include "runtime/MD5.h"
#include "runtime/Map.h"
#include "runtime/RandomSource.h"
#include "runtime/Ref.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/StringUtils.h"
#include "runtime/Value.h"
#include "runtime/Vector.h"
#include "runtime/XXTEAUtil.h"
#include "runtime/__Array.h"
#include "runtime/__Dictionary.h"
#include "runtime/__String.h"
#include "runtime/zqArray.h"
#include "runtime/zqCArray.h"

// Platform layer
#include "device/linux/EGLOffscreenContext.h"
