// The colour scales and the label canvas. Labels fall back to the kit's default font, and to no
// text at all, when no font can be made: a picture without words still shows its colours.
#include "tools/picture/picture.h"

#include <algorithm>
#include <cmath>

namespace pel {

namespace {

constexpr uint32_t kSequential[] = {0x440154, 0x472D7B, 0x3B528B, 0x2C728E, 0x21918C,
                                    0x28AE80, 0x5EC962, 0xADDC30, 0xFDE725};
// From black at no difference outwards; bright at the ends so that they show on the dark board.
constexpr uint32_t kNegative[] = {0x000000, 0x0B2A66, 0x1F5FBF, 0x4F9BFF, 0xA8D4FF};
constexpr uint32_t kPositive[] = {0x000000, 0x661008, 0xBF3A1F, 0xFF7A3D, 0xFFC9A0};
constexpr uint32_t kPockets[] = {0x4E79A7, 0xF28E2B, 0x59A14F, 0xE15759, 0xB07AA1, 0xEDC948};
constexpr int kLabelSize = 13;

template <size_t N>
uint32_t along(const uint32_t (&stops)[N], double t) {
    double at = std::clamp(t, 0.0, 1.0) * (N - 1);
    size_t i = std::min(static_cast<size_t>(at), N - 2);
    return mixColour(stops[i], stops[i + 1], at - static_cast<double>(i));
}

}  // namespace

uint32_t mixColour(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double ca = (a >> shift) & 0xFF;
        double cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

uint32_t sequentialColour(double t) { return along(kSequential, t); }

uint32_t divergingColour(double t) { return t < 0.0 ? along(kNegative, -t) : along(kPositive, t); }

uint32_t pocketColour(int pocket) { return kPockets[static_cast<size_t>(pocket) % 6]; }

Picture::Picture() : kit_(std::make_unique<HeadlessKit>(true)), label_(-1), labelHeight_(16) {
    if (!kit_->ok()) return;
    label_ = kit_->canvas().createFont("sans-serif", kLabelSize, 4, 2);
    if (label_ >= 0) labelHeight_ = kLabelSize;
    kit_->clearScreen();
    kit_->canvas().setBlendMode(0, 0);
}

bool Picture::ok(std::string& error) const {
    if (kit_->ok()) return true;
    error = "cannot start the headless kit: " + kit_->error();
    return false;
}

void Picture::text(int x, int y, const std::string& s, uint32_t colour) {
    if (label_ >= 0) {
        kit_->canvas().drawTextWithFont(x, y, s.c_str(), colour, label_);
    } else {
        kit_->canvas().drawText(x, y, s.c_str(), colour);
    }
}

int Picture::textWidth(const std::string& s) {
    if (label_ < 0) return static_cast<int>(s.size()) * 8;
    int w = kit_->canvas().stringWidth(s.c_str(), static_cast<int>(s.size()), label_);
    return std::max(0, w);
}

bool Picture::save(const std::string& path, std::string& error) { return kit_->savePng(path.c_str(), &error); }

}  // namespace pel
