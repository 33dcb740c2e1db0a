// Fuzzes the layout reader: any bytes read without fault, and what the program writes reads back
// to exactly the table it wrote.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pel::NailTable first{};
    pel::parseNails(reinterpret_cast<const char*>(data), size, first);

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
