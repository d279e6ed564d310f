#pragma once

// Every file that includes a RapidJSON header includes this one first. RapidJSON's own checks become a
// call to rapidjsonCheckFailed: a broken assumption of the library fails the read (parseJson reports the
// text as unreadable) instead of aborting or reading on; test and fuzz builds trap there, so the fault is
// seen where it happens.
#ifdef RAPIDJSON_RAPIDJSON_H_
#error "runtime/RapidJsonCheck.h must come before any RapidJSON header"
#endif

namespace talvik2d {

struct RapidJsonCheckFailure {};

[[noreturn]] void rapidjsonCheckFailed();

} // namespace talvik2d

#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : ::talvik2d::rapidjsonCheckFailed())
