// The reading's line and member, said alike by every report.
#include "tools/report/layout_read.h"

namespace pel {

// Words one LayoutRead as JSON or as a text line, both branching on complete and on a negative
// partial, and withReadLines splices such text into a finished report by counting its line ends.
nlohmann::ordered_json layoutReadJson(const LayoutRead& read) {
    using J = nlohmann::ordered_json;
    // Both arms of each conditional are wrapped in J, since null and a number have no common type
    // otherwise.
    return J{{"complete", read.complete},
             {"line", read.complete ? J(nullptr) : J(read.line)},
             {"column", read.complete ? J(nullptr) : J(read.column)},
             {"slots", read.slots},
             {"partial", read.partial < 0 ? J(nullptr) : J(read.partial)},
             {"nails", read.nails}};
}

std::string layoutReadText(const LayoutRead& read, const std::string& label) {
    std::string head = label;
    // "read" gets six blanks to make ten characters; a longer label stays whole.
    if (head.size() < 10) head.resize(10, ' ');
    const std::string records = std::to_string(read.slots) + (read.slots == 1 ? " record" : " records");
    const std::string nails = std::to_string(read.nails) + (read.nails == 1 ? " nail" : " nails");
    if (read.complete) return head + " to the end: " + records + ", " + nails + "\n";
    std::string s = head + " stopped at " + readStopText(read) + ": " + records + " read whole";
    if (read.partial >= 0) s += ", slot " + std::to_string(read.partial) + " half-read";
    return s + ", " + nails + "; the rest of the file is not in the board\n";
}

std::string withReadLines(const std::string& report, const std::string& lines, size_t after) {
    size_t at = 0;
    // With lines of one character each and after = 2, at goes 0, 2, 4 and stops just past the
    // second line end.
    for (size_t i = 0; i < after && at != std::string::npos; ++i) {
        at = report.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    // Fewer than after line ends: lines go at the end.
    if (at == std::string::npos) return report + lines;
    return report.substr(0, at) + lines + report.substr(at);
}

}  // namespace pel
