// What the pictures of pelmora-sim share: the colour scales, and a headless canvas with a small
// font for labels, legends and axes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/nails.h"
#include "platform/headless_kit.h"

namespace pel {

// Linear mix of two colours, t in [0, 1].
uint32_t mixColour(uint32_t a, uint32_t b, double t);

// A perceptually uniform sequential scale from dark violet through blue and green to yellow;
// t is clamped to [0, 1].
uint32_t sequentialColour(double t);

// A diverging scale around zero on a dark ground: black at 0, growing blue towards -1 and red
// towards +1; t is clamped to [-1, 1].
uint32_t divergingColour(double t);

// Six colours that tell the pockets apart, and grey for the balls that reached none.
uint32_t pocketColour(int pocket);
inline constexpr uint32_t kNoPocketColour = 0x7F7F7F;

// A 640 x 480 headless canvas with a label font.
class Picture {
public:
    Picture();
    // false (with why in error) when the canvas could not be made.
    bool ok(std::string& error) const;
    HeadlessKit& kit() { return *kit_; }

    // Text in the label font with its top-left corner at (x, y); the width it takes.
    void text(int x, int y, const std::string& s, uint32_t colour);
    int textWidth(const std::string& s);
    int textHeight() const { return labelHeight_; }

    // Writes the canvas as a PNG; false (with why in error) when it cannot.
    bool save(const std::string& path, std::string& error);

private:
    std::unique_ptr<HeadlessKit> kit_;
    FontHandle label_;
    int labelHeight_;
};

}  // namespace pel
