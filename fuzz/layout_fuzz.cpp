// Fuzzes the layout reader: any bytes read without fault, what the program writes reads back to
// exactly the table it wrote, and the reading stopped where it says it did.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/layout_file.h"

namespace {

// Where the reading stopped is the line and column it says, and nothing from there on counts:
// the bytes before it with a byte that no record takes in place of the rest read to the same
// table and stop at the same place. A complete reading took in every byte that counts: with that
// byte after them all, it stops right there.
void checkStop(const std::string& bytes, const pel::LayoutRead& read, const pel::NailTable& table) {
    const size_t stop = read.complete ? bytes.size() : read.offset;
    if (stop > bytes.size()) std::abort();
    if (!read.complete) {
        if (read.stopByte != static_cast<unsigned char>(bytes[stop])) std::abort();
        const size_t lineStart = bytes.rfind('\n', stop == 0 ? std::string::npos : stop - 1);
        int64_t line = 1;
        for (size_t i = 0; i < stop; ++i) line += bytes[i] == '\n' ? 1 : 0;
        const int64_t column =
            static_cast<int64_t>(stop - (lineStart == std::string::npos || stop == 0 ? 0 : lineStart + 1)) + 1;
        if (read.line != line || read.column != column) std::abort();
    }
    const std::string cut = bytes.substr(0, stop) + "x";
    pel::NailTable again{};
    const pel::LayoutRead cutRead = pel::parseNails(cut.data(), cut.size(), again);
    if (cutRead.complete || cutRead.offset != stop || cutRead.slots != read.slots || cutRead.partial != read.partial)
        std::abort();
    if (std::memcmp(table.slot, again.slot, sizeof table.slot) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pel::NailTable first{};
    const pel::LayoutRead read = pel::parseNails(reinterpret_cast<const char*>(data), size, first);
    checkStop(std::string(reinterpret_cast<const char*>(data), size), read, first);

    char bytes[pel::kLayoutMaxBytes];
    size_t written = pel::formatNails(first, bytes, sizeof bytes);
    pel::NailTable second{};
    pel::parseNails(bytes, written, second);
    if (std::memcmp(first.slot, second.slot, sizeof first.slot) != 0) std::abort();

    // Writing again gives the same bytes: the format is a fixed point after one round.
    char again[pel::kLayoutMaxBytes];
    size_t rewritten = pel::formatNails(second, again, sizeof again);
    if (rewritten != written || std::memcmp(bytes, again, written) != 0) std::abort();
    return 0;
}
