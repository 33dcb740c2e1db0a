// Replay scripts, the journal's format: one directive a line, parsed up front so that a malformed
// line is reported before anything runs. pelmora-sim replays them, the window records its
// sessions as them and plays them back.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

struct ScriptError : std::runtime_error {
    ScriptError(int at, const std::string& what)
        : std::runtime_error("line " + std::to_string(at) + ": " + what), line(at) {}
    int line;
};

enum class Op { Seed, Nail, Edit, Rand, Mouse, Down, Up, Type, Char, Frame, Close, Tune, Take };

// A pressable input: a kit key code, or a mouse button.
struct Control {
    bool isButton;
    int index;  // kit key code 0..255, or button 0 left, 1 right, 2 middle
};

struct Directive {
    Op op;
    int line;                 // 1-based line of the script
    uint64_t seed;            // Seed
    std::vector<int> values;  // Rand: the forced draws; Mouse: x, y; Char: the code; Frame: count;
                              // Nail: slot, active, x, y; Take: slot, x, y of each move
    Control control;          // Down, Up
    std::string text;         // Type; Tune: the target
};

// Parses a whole script; throws ScriptError naming the first bad line.
std::vector<Directive> parseScript(std::string_view text);

}  // namespace pel
