// The boards of the source tree, read by the game's own reader: the example layouts of layouts/
// and the tests' own boards of tests/data/. The one way that the tests and the benchmarks load a
// board (each program that includes this defines PELMORA_SOURCE_DIR).
#pragma once

#include <stdexcept>
#include <string>

#include "board/layout_file.h"
#include "board/nails.h"

namespace pel::examples {

// A file of the source tree by its path there, such as "layouts/classic.dat".
inline std::string sourcePath(const std::string& name) { return std::string(PELMORA_SOURCE_DIR) + "/" + name; }

// The table as the file holds it or, culled, as the game's first frame leaves it. A board that
// cannot be read throws, naming it: the test fails, the benchmark stops.
inline NailTable layout(const std::string& name, bool culled = false) {
    NailTable t{};
    std::string why;
    if (!loadNails(t, sourcePath(name).c_str(), why)) throw std::runtime_error("cannot read " + name + ": " + why);
    if (culled) cullNails(t);
    return t;
}

inline NailTable culledLayout(const std::string& name) { return layout(name, true); }

}  // namespace pel::examples
