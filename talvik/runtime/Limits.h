#pragma once

#include <cstdint>

namespace talvik2d {

// Counts and sizes that scripts and data files hand the engine are checked against these before anything is
// allocated or looped over; past them the request is refused with a log line (false, null or nothing done).
namespace limits {
constexpr int64_t PARTICLES = 100000;      // particles of one system or particle store
constexpr int64_t ATLAS_QUADS = 1 << 18;   // quads of one texture atlas (24 MiB of vertices)
constexpr int64_t DRAW_SEGMENTS = 1 << 16; // segments of one curve of a draw node
constexpr int64_t REPEATED_TEXT = 1 << 20; // bytes of a text made by repeating another
constexpr int64_t SCRIPT_ARRAY = 1 << 20;  // elements of a script array converted for the engine
// Bytes of a label's text: every letter is laid out (about 50 bytes and 150 ns each) even past the ones an
// atlas can draw.
constexpr int64_t LABEL_TEXT = 1 << 20;
// Cells of one table view: every rebuild asks the data source for each cell's size (a script call each)
// and keeps a position per cell, so the count is the work of one reload.
constexpr int64_t TABLE_CELLS = 1 << 20;
// Repetitions of one Repeat: an inner action of no duration (or one large step) runs them all in one
// frame, over a microsecond each when the inner action calls a script. For longer, RepeatForever.
constexpr int64_t REPEATS = 1 << 16;
// Firings of one timer in one update: an interval far below the frame's time (1e-10 s) would fire it
// millions of times a frame, and without end once subtracting the interval no longer changes the time left.
constexpr int64_t TIMER_FIRINGS = 1 << 16;
// Solver passes of one physics step; each pass visits every constraint and contact. The default is 10.
constexpr int64_t SOLVER_ITERATIONS = 1000;
// Cells of a physics space's spatial hash, allocated at once.
constexpr int64_t SPATIAL_HASH_CELLS = 1 << 20;
// Vertices of one script draw call without indices. With no array enabled nothing else bounds the count,
// and the vertex stage still runs once per vertex (about 12 ns each on the software rasteriser).
constexpr int64_t DRAW_VERTICES = 1 << 24;
// Glyph area of all the labels one rich text makes, as font size squared for each letter: each label is
// rendered to a bitmap of about that size, and a few elements at a huge size sum to gigabytes.
constexpr int64_t RICH_TEXT_AREA = 1 << 24;
// Entries of the search paths, and of the resolution directories: a file lookup tries every pair of them.
constexpr int64_t SEARCH_LIST_ENTRIES = 256;
// Bytes of one search path or resolution directory, the longest path the system opens: a longer entry
// finds nothing and makes every candidate of every lookup a copy of it.
constexpr int64_t SEARCH_ENTRY_BYTES = 4096;
// Existence tests of one file or folder lookup, fallbacks included (a microsecond or more each): what a
// script can make of the two lists stays one pass of a few milliseconds.
constexpr int64_t SEARCH_CANDIDATES = 4096;
} // namespace limits

// Whether 0 <= count <= most; otherwise logs "<who>: <count> <what> refused (from 0 to <most>)". NaN and
// the infinities are refused too.
bool withinLimit(const char* who, const char* what, double count, int64_t most);

} // namespace talvik2d
