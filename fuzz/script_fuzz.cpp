// Fuzzes the replay script parser: any text either parses into directives whose values are in
// their documented ranges or is refused with a ScriptError naming a line of the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/script.h"
#include "board/nails.h"

// Parses the input once and holds each directive to the range its op allows, aborting at the first
// breach so that the fuzzer records a crash. A ScriptError is an accepted outcome as long as its
// line lies within the text; an exception of another type is not caught here. Seed, Edit and Close
// have only their line checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Starts at 1, so empty text has one line and a final newline opens one more: "a\nb\n" gives
    // 3.
    int lines = 1;
    for (char c : text) lines += c == '\n';
    try {
        for (const pel::Directive& d : pel::parseScript(text)) {
            if (d.line < 1 || d.line > lines) std::abort();
            switch (d.op) {
                case pel::Op::Char:
                    // The size test comes first, so values[0] is not read from an empty list.
                    if (d.values.size() != 1 || d.values[0] < 0 || d.values[0] > 255) std::abort();
                    break;
                case pel::Op::Down:
                case pel::Op::Up:
                    if (d.control.index < 0 || d.control.index > (d.control.isButton ? 2 : 255)) std::abort();
                    break;
                case pel::Op::Frame:
                    if (d.values.size() != 1 || d.values[0] < 0) std::abort();
                    break;
                case pel::Op::Mouse:
                    if (d.values.size() != 2) std::abort();
                    break;
                case pel::Op::Rand:
                    if (d.values.empty()) std::abort();
                    break;
                case pel::Op::Type:
                    for (char c : d.text) {
                        // Printable ASCII without the space. Bytes from 0x80 up fail whether char
                        // is signed (below 33) or unsigned (above 126).
                        if (c < 33 || c > 126) std::abort();
                    }
                    break;
                case pel::Op::Nail:
                    if (d.values.size() != 4 || d.values[0] < 0 || d.values[0] >= pel::kNailSlots) std::abort();
                    break;
                case pel::Op::Tune:
                    if (d.text.empty()) std::abort();
                    break;
                case pel::Op::Take:
                    // Moves come in threes with the slot first; an empty list passes, and only the
                    // slot's range is checked.
                    if (d.values.size() % 3 != 0) std::abort();
                    for (size_t i = 0; i < d.values.size(); i += 3) {
                        if (d.values[i] < 0 || d.values[i] >= pel::kNailSlots) std::abort();
                    }
                    break;
                case pel::Op::Seed:
                case pel::Op::Edit:
                case pel::Op::Close: break;
            }
        }
    } catch (const pel::ScriptError& e) {
        if (e.line < 1 || e.line > lines) std::abort();
    }
    return 0;
}
