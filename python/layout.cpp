// The slot rules are the editor's: a nail goes into the lowest free slot, a move keeps the
// slot (the highest touching slot wins a contact, so a new slot could change the bounces), a
// removal frees the slot and leaves its coordinates, as the game's does, and a slot holding an
// odd active value read from a hand-edited file is never overwritten.
#include "python/layout.h"

#include <pybind11/numpy.h>

#include "board/layout_file.h"
#include "board/nail_moves.h"
#include "python/results.h"
#include "tools/report/layout_read.h"

namespace pel::py {

namespace {

namespace pyb = pybind11;

// Gives Python an editable nail board backed by a Layout. The editing methods check the slot and
// the coordinates before they write to the table, so a refused call raises and leaves the board as
// it was. An active value of 0 is a free slot and 1 a nail; other values are reported but cannot
// be edited. File failures go through osError, which sets the Python error first because
// error_already_set picks up the one that is pending.
[[noreturn]] void osError(const std::string& message) {
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw pyb::error_already_set();
}

void checkSlot(int slot) {
    if (slot < 0 || slot >= kNailSlots)
        throw pyb::index_error("slot " + std::to_string(slot) + " is not 0 to " + std::to_string(kNailSlots - 1));
}

void checkPlace(int32_t x, int32_t y) {
    if (!onBoard(x, y)) {
        throw pyb::value_error("(" + std::to_string(x) + ", " + std::to_string(y) +
                               ") is off the board (0..640 x 0..480)");
    }
}

// The range check comes first so that the table is never indexed outside its slots. Anything but
// exactly 1 is then refused, so a free slot and an odd value such as 2 both raise ValueError.
void needNail(const Layout& l, int slot) {
    checkSlot(slot);
    if (l.table.slot[slot].active != 1) throw pyb::value_error("slot " + std::to_string(slot) + " holds no nail");
}

Layout readLayout(const std::string& path) {
    Layout l;
    std::string why;
    // The table and the read record are filled in a local Layout, so a failed read throws and
    // hands out no half-filled board.
    if (!loadNails(l.table, path.c_str(), why, &l.read)) osError("cannot read '" + path + "': " + why);
    touchNails(l.table);
    l.path = path;
    // Only this function sets the flag: an empty board that is later written gets a path, but its
    // layout_read stays None.
    l.fromFile = true;
    return l;
}

// Every slot that is not free, in slot order: (slot, active, x, y).
pyb::array_t<int32_t> nailsOf(const Layout& l) {
    // The array's size is fixed when it is created, so the rows are counted first. This test and
    // the one in the loop below must agree, or the writes would run past the end of the buffer.
    int n = 0;
    for (const Nail& s : l.table.slot) n += s.active != 0 ? 1 : 0;
    // With no slot in use the shape is (0, 4), so picking a column still works. A nail at (100,
    // 200) in slot 3 becomes the row (3, 1, 100, 200).
    pyb::array_t<int32_t> out({n, 4});
    int32_t* at = out.mutable_data();
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& nail = l.table.slot[s];
        if (nail.active == 0) continue;
        *at++ = s;
        *at++ = nail.active;
        *at++ = nail.x;
        *at++ = nail.y;
    }
    return out;
}

// How far the reader got in the file (where it stopped, the slots it filled), named as
// pelmora-sim's layout_read names them; None for a board not read from a file.
pyb::object readRecord(const Layout& l) { return l.fromFile ? toPython(layoutReadJson(l.read)) : pyb::none(); }

}  // namespace

// The nails property builds a new array at each access, so writing into it does not change the
// board. Equality compares the tables alone: boards with different paths are equal when their
// slots match.
void bindLayout(pyb::module_& m) {
    pyb::class_<Layout>(m, "Layout", "A nail layout: 150 slots of (active, x, y), as the game reads and saves them.")
        .def(pyb::init<>(), "An empty board: every slot free.")
        .def(pyb::init(&readLayout), pyb::arg("path"),
             "The layout file at path, read by the game's own reader (as far as it reads).")
        .def_readonly("path", &Layout::path, "The file read or last written ('' for none).")
        .def_property_readonly("layout_read", &readRecord, "How far the reader got in the file (None: not known).")
        .def_property_readonly("nails", &nailsOf,
                               "Every slot that is not free as rows (slot, active, x, y), in slot order; int32.")
        .def(
            "slot",
            [](const Layout& l, int slot) {
                // Free slots can be read too, which is how the coordinates left by a removed nail
                // stay visible.
                checkSlot(slot);
                const Nail& n = l.table.slot[slot];
                return pyb::make_tuple(n.active, n.x, n.y);
            },
            pyb::arg("slot"), "The slot's (active, x, y).")
        .def(
            "add_nail",
            [](Layout& l, int32_t x, int32_t y) {
                checkPlace(x, y);
                int slot = findFreeNail(l.table);
                // A negative slot means that none was free, and it must be caught before it is
                // used as an index.
                if (slot < 0) throw pyb::value_error("no free slot: the board holds 150 nails");
                setNail(l.table, slot, Nail{1, x, y});
                return slot;
            },
            pyb::arg("x"), pyb::arg("y"), "A nail at (x, y) in the lowest free slot, as a click places it; its slot.")
        .def(
            "set_nail",
            [](Layout& l, int slot, int32_t x, int32_t y) {
                checkSlot(slot);
                const int32_t active = l.table.slot[slot].active;
                // Both 0 and 1 pass, so this call can fill a free slot of the caller's choice or
                // reposition a nail already there.
                if (active != 0 && active != 1) {
                    throw pyb::value_error("slot " + std::to_string(slot) + " holds the odd value " +
                                           std::to_string(active) + ", which is kept");
                }
                checkPlace(x, y);
                setNail(l.table, slot, Nail{1, x, y});
            },
            pyb::arg("slot"), pyb::arg("x"), pyb::arg("y"), "A nail at (x, y) in slot, free or holding a nail.")
        .def(
            "move_nail",
            [](Layout& l, int slot, int32_t x, int32_t y) {
                needNail(l, slot);
                checkPlace(x, y);
                moveNail(l.table, slot, -1, x, y);
            },
            pyb::arg("slot"), pyb::arg("x"), pyb::arg("y"), "The nail in slot moved to (x, y), keeping its slot.")
        .def(
            "remove_nail",
            [](Layout& l, int slot) {
                needNail(l, slot);
                // The whole slot is copied and only active is cleared, so (1, 120, 80) becomes (0,
                // 120, 80) and drops out of nails.
                Nail freed = l.table.slot[slot];
                freed.active = 0;
                setNail(l.table, slot, freed);
            },
            pyb::arg("slot"), "The nail in slot taken away; the free slot keeps its coordinates.")
        .def(
            "write",
            [](Layout& l, const std::string& path) {
                SaveResult saved = saveNails(l.table, path.c_str());
                // A failed save throws before path is assigned, so path goes on naming the last
                // file read or written with success.
                if (!saved.ok) osError(saved.error);
                l.path = path;
            },
            pyb::arg("path"), "Saved as the game saves: the file holds the old contents or the whole new layout.")
        .def("copy", [](const Layout& l) { return l; })
        .def("__copy__", [](const Layout& l) { return l; })
        .def("__deepcopy__", [](const Layout& l, const pyb::dict&) { return l; })
        .def("__eq__", [](const Layout& a, const Layout& b) { return sameSlots(a.table, b.table); })
        .def("__repr__", [](const Layout& l) {
            int n = 0;
            // Only real nails count here, whereas nails lists every slot that is not free: ten
            // nails and one slot with the value 2 print as 10 but give 11 rows.
            for (const Nail& s : l.table.slot) n += s.active == 1 ? 1 : 0;
            return "<pelmora.Layout " + (l.path.empty() ? std::string("(no file)") : "'" + l.path + "'") + ", " +
                   std::to_string(n) + " nails>";
        });
}

}  // namespace pel::py
