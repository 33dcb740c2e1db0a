// The replay script parser. Numbers are parsed strictly (the whole token, in range), so a typo
// stops the run with its line number instead of doing something else.
#include "app/script.h"

#include <charconv>
#include <limits>

#include "board/nails.h"
#include "core/input.h"

namespace pel {

namespace {

// Turns the text of a replay script into a list of directives, or throws ScriptError at the first
// line that breaks a rule. parseScript cuts the text into lines, drops comments and splits the
// rest into words; the first word then selects the directive and how its arguments are checked.
// Two pieces of state pass from line to line: whether a frame has been seen, and which line gave
// each nail slot. The words are views into the caller's text, but directives copy what they keep,
// so the text need not outlive the result.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Blanks at the end of a line leave start at the line's end with no word after it; without
        // this test an empty word would be added. Carriage returns count as blanks, so lines
        // ending in CR LF read the same.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A whole token as an integer in [lo, hi]; hex with 0x when allowed.
int64_t integer(std::string_view tok, int64_t lo, int64_t hi, int line, const char* what, bool hex = false) {
    int base = 10;
    std::string_view digits = tok;
    bool negative = false;
    // The sign is taken off by hand because from_chars reads no sign into an unsigned number. Only
    // one is removed, so "+-5" fails below.
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // "0x1F" is read as 31. A bare "0x" has no digits after the prefix, stays decimal and is
    // refused at the x, as is any hex number where hex is false.
    if (hex && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // Overflow, an empty word and trailing characters all end here. The limit on magnitude keeps
    // the conversion to a signed value, and its negation, from overflowing.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        throw ScriptError(line, std::string(what) + ": '" + std::string(tok) + "' is not a number");
    }
    int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (v < lo || v > hi) {
        throw ScriptError(line, std::string(what) + ": " + std::string(tok) + " is outside " + std::to_string(lo) +
                                    ".." + std::to_string(hi));
    }
    return v;
}

// A seed is any 64-bit value: the window seeds its sessions from the clock.
uint64_t seed(std::string_view tok, int line) {
    // Not read through integer(), whose limit would refuse the upper half of the 64-bit range. One
    // leading plus is dropped; a minus is refused by from_chars.
    std::string_view digits = tok.substr(!tok.empty() && tok[0] == '+' ? 1 : 0);
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw ScriptError(line, "seed: '" + std::string(tok) + "' is not a number from 0 to 18446744073709551615");
    return v;
}

// Maps a name to a key or button: the fixed names first, then "key:" with a decimal or hex code,
// so "key:0x14" is key 20. The bool in the table is isButton.
Control control(std::string_view name, int line) {
    struct Named {
        const char* name;
        Control c;
    };
    static const Named kNames[] = {
        {"esc", {false, kKeyEscape}},
        {"enter", {false, kKeyEnter}},
        {"lctrl", {false, kKeyLeftCtrl}},
        {"d", {false, kKeyD}},
        {"space", {false, kKeySpace}},
        {"lmb", {true, 0}},
        {"rmb", {true, 1}},
        {"mmb", {true, 2}},
    };
    for (const Named& n : kNames) {
        if (name == n.name) return n.c;
    }
    // substr clips at the end of a shorter name, so this comparison cannot throw. "key:" alone
    // passes it and then fails in integer() as an empty number.
    if (name.substr(0, 4) == "key:") {
        return {false, static_cast<int>(integer(name.substr(4), 0, 255, line, "key code", true))};
    }
    throw ScriptError(line, "unknown key or button '" + std::string(name) + "'");
}

// Checks the number of arguments, not counting the directive's own word. t must not be empty, or
// the unsigned subtraction would wrap. It has to run before t[1] and later words are read, as
// those accesses are unchecked.
void arity(const std::vector<std::string_view>& t, size_t lo, size_t hi, int line) {
    if (t.size() - 1 < lo || t.size() - 1 > hi) {
        throw ScriptError(line, "'" + std::string(t[0]) + "' takes " +
                                    (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                                    " argument" + (hi == 1 ? "" : "s"));
    }
}

// With these bounds a value that passes integer() fits in an int, so the casts of its result lose
// nothing.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

}  // namespace

namespace {

// nail SLOT ACTIVE X Y; nailLines holds the line that gave each slot, 0 for none yet.
void nailDirective(Directive& d, const std::vector<std::string_view>& t, int line, int (&nailLines)[kNailSlots]) {
    d.op = Op::Nail;
    d.values = {static_cast<int>(integer(t[1], 0, kNailSlots - 1, line, "slot")),
                static_cast<int>(integer(t[2], kIntMin, kIntMax, line, "active")),
                static_cast<int>(integer(t[3], kIntMin, kIntMax, line, "nail x")),
                static_cast<int>(integer(t[4], kIntMin, kIntMax, line, "nail y"))};
    // The slot was range-checked just above, so it can index the array. Lines count from 1, which
    // leaves 0 free to mean that the slot has not been given.
    int& first = nailLines[d.values[0]];
    if (first != 0)
        throw ScriptError(line, "slot " + std::to_string(d.values[0]) + " is given twice (first on line " +
                                    std::to_string(first) + ")");
    first = line;
}

// The directive of one line's tokens t (never empty); framed: a 'frame' came before it.
Directive directive(const std::vector<std::string_view>& t, int line, bool framed, int (&nailLines)[kNailSlots]) {
    // Value-initialised, so the fields that a directive does not use are zero or empty.
    Directive d{};
    d.line = line;
    std::string_view op = t[0];
    if (op == "seed") {
        arity(t, 1, 1, line);
        // ScriptPlayer's constructor takes seed, nail and edit from the whole script before the
        // first frame, so one placed after a frame would act earlier than it reads. Several seeds
        // are allowed, and the last one counts there.
        if (framed) throw ScriptError(line, "'seed' must come before the first 'frame'");
        d.op = Op::Seed;
        d.seed = seed(t[1], line);
    } else if (op == "nail") {
        arity(t, 4, 4, line);
        if (framed) throw ScriptError(line, "'nail' must come before the first 'frame'");
        nailDirective(d, t, line, nailLines);
    } else if (op == "edit") {
        arity(t, 0, 0, line);
        if (framed) throw ScriptError(line, "'edit' must come before the first 'frame'");
        d.op = Op::Edit;
    } else if (op == "rand") {
        if (t.size() < 2) throw ScriptError(line, "'rand' takes at least one value");
        d.op = Op::Rand;
        for (size_t i = 1; i < t.size(); ++i)
            d.values.push_back(static_cast<int>(integer(t[i], kIntMin, kIntMax, line, "rand value")));
    } else if (op == "mouse") {
        arity(t, 2, 2, line);
        d.op = Op::Mouse;
        d.values = {static_cast<int>(integer(t[1], kIntMin, kIntMax, line, "mouse x")),
                    static_cast<int>(integer(t[2], kIntMin, kIntMax, line, "mouse y"))};
    } else if (op == "down" || op == "up") {
        arity(t, 1, 1, line);
        d.op = op == "down" ? Op::Down : Op::Up;
        d.control = control(t[1], line);
    } else if (op == "type") {
        arity(t, 1, 1, line);
        d.op = Op::Type;
        for (char c : t[1]) {
            // Bytes above 126 are refused whether char is signed or not: as signed values they are
            // negative and so below 33.
            if (c < 33 || c > 126) throw ScriptError(line, "'type' takes printable ASCII without blanks");
        }
        d.text = std::string(t[1]);
    } else if (op == "char") {
        arity(t, 1, 1, line);
        d.op = Op::Char;
        d.values = {static_cast<int>(integer(t[1], 0, 255, line, "character code", true))};
    } else if (op == "frame") {
        arity(t, 0, 1, line);
        d.op = Op::Frame;
        // A bare "frame" means one frame. "frame 0" is accepted and makes no frame due in the
        // player, yet it still closes the part where seed, nail and edit may stand.
        d.values = {t.size() == 2 ? static_cast<int>(integer(t[1], 0, kIntMax, line, "frame count")) : 1};
    } else if (op == "tune") {
        arity(t, 1, 1, line);
        d.op = Op::Tune;
        // The target is kept as written; its form is not checked here.
        d.text = std::string(t[1]);
    } else if (op == "take") {
        // Whole triples only, which keeps t[i + 1] and t[i + 2] in range below: six arguments are
        // two moves, seven are an error. A bare "take" passes with no moves.
        if ((t.size() - 1) % 3 != 0) throw ScriptError(line, "'take' takes a slot, x and y for each move");
        d.op = Op::Take;
        for (size_t i = 1; i < t.size(); i += 3) {
            d.values.push_back(static_cast<int>(integer(t[i], 0, kNailSlots - 1, line, "slot")));
            d.values.push_back(static_cast<int>(integer(t[i + 1], kIntMin, kIntMax, line, "take x")));
            d.values.push_back(static_cast<int>(integer(t[i + 2], kIntMin, kIntMax, line, "take y")));
        }
    } else if (op == "close") {
        arity(t, 0, 0, line);
        d.op = Op::Close;
    } else {
        throw ScriptError(line, "unknown directive '" + std::string(op) + "'");
    }
    return d;
}

}  // namespace

std::vector<Directive> parseScript(std::string_view text) {
    std::vector<Directive> out;
    bool framed = false;
    int nailLines[kNailSlots] = {};
    int line = 0;
    size_t pos = 0;
    // With <=, text that ends in a newline gives one last empty line, which is skipped. For "seed
    // 5\nframe", 12 characters long, pos goes from 0 to 7 and then to 13, which ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the script.
        ++line;
        // A '#' starts a comment even in the middle of a word, so "type" can never receive one;
        // "char 35" can stand for it.
        size_t hash = raw.find('#');
        if (hash != std::string_view::npos) raw = raw.substr(0, hash);
        std::vector<std::string_view> t = tokens(raw);
        // directive() reads t[0] unchecked and relies on this.
        if (t.empty()) continue;
        out.push_back(directive(t, line, framed, nailLines));
        // Set after the line has been parsed and never cleared, so it affects only the lines that
        // follow.
        if (out.back().op == Op::Frame) framed = true;
    }
    return out;
}

}  // namespace pel
