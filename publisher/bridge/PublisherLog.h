#pragma once

namespace talvik2d {
namespace publisher {

// The publisher's own log lines. It starts with every game (statistics, the channel's start-up request), but a
// game that never calls it should not read about it: its lines are shown once a script has called one of its
// bridge methods, and always when TALVIK_PUBLISHER_LOG is set to anything but "0".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called by the publisher's bridge methods when a script reaches them.
void markUsedByGame();
bool usedByGame();

} // namespace publisher
} // namespace talvik2d
