// pelmora.Layout: a layout file as the game's reader reads it, its nails, the editor's slot
// rules for changing them, and the game's own save.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "board/layout_file.h"
#include "board/nails.h"

namespace pel::py {

struct Layout {
    NailTable table{};  // as read, not culled: the experiments cull as the game's first frame does
    std::string path;   // the file it was read from or last written to; empty for none
    LayoutRead read{};  // how far the reader got in path
    bool fromFile = false;
};

void bindLayout(pybind11::module_& m);

}  // namespace pel::py
