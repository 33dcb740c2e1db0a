// The sensitivity map: the board with every nail coloured by its effect. The walls are drawn as
// the board draws them; the nails are drawn here, in colour, largest effect last.
#include "tools/picture/sensitivity_map.h"

#include <algorithm>
#include <cmath>

#include "render/board_draw.h"
#include "sim/walls.h"
#include "tools/picture/picture.h"
#include "tools/report/format.h"

namespace pel {

bool writeSensitivityPicture(const SensitivityRun& run, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    Canvas& canvas = pic.kit().canvas();
    const uint64_t n = run.base.balls;
    const int h = pic.textHeight();

    // The walls as the board draws them, without the nails, which are drawn here in colour.
    NailTable none{};
    drawNailsAndWalls(none, startWalls(), canvas);
    double most = 0.0;
    for (const NailEffect& e : run.nails) most = std::max(most, std::fabs(nailEffect(e, n).mean));
    // Largest last, so that it is drawn over a neighbour it overlaps.
    for (size_t r = run.nails.size(); r-- > 0;) {
        const NailEffect& e = run.nails[r];
        Difference d = nailEffect(e, n);
        if (e.touched == 0) {
            canvas.drawCircle(e.x, e.y, 2, 0x606060, true, 1);
            continue;
        }
        uint32_t c = sequentialColour(most > 0.0 ? std::fabs(d.mean) / most : 0.0);
        // A grey rim keeps the dark end of the scale visible on the black board.
        canvas.drawCircle(e.x, e.y, 6, 0x909090, false, 1);
        canvas.drawCircle(e.x, e.y, 5, c, d.significant, 2);
    }
    // The five that matter most, numbered.
    for (size_t r = 0; r < run.nails.size() && r < 5; ++r) {
        const NailEffect& e = run.nails[r];
        if (e.pocket < 0) break;
        pic.text(e.x + 7, e.y - h / 2 - 6, std::to_string(r + 1), 0xFFFFFF);
    }

    // The key, top left.
    const int x0 = 6;
    const int barWidth = 160;
    pic.text(x0, 4, "largest change of a pocket's share without the nail (percentage points)", 0xFFFFFF);
    for (int x = 0; x < barWidth; ++x) {
        canvas.drawBox(x0 + x, 8 + h, x0 + x + 1, 18 + h, sequentialColour(x / (barWidth - 1.0)), true);
    }
    // In percentage points, as the report gives the changes.
    const std::string top = (most > 0.0 ? roundedText(most * 100.0) : std::string("0")) + " pt";
    pic.text(x0, 20 + h, "0", 0xFFFFFF);
    pic.text(x0 + barWidth - pic.textWidth(top), 20 + h, top, 0xFFFFFF);
    int kx = x0 + barWidth + 16;
    canvas.drawCircle(kx + 5, 13 + h, 6, 0x909090, false, 1);
    canvas.drawCircle(kx + 5, 13 + 2 * h + 4, 6, 0x909090, false, 1);
    canvas.drawCircle(kx + 5, 13 + h, 5, sequentialColour(1.0), true, 2);
    pic.text(kx + 14, 6 + h, "filled: significant", 0xFFFFFF);
    canvas.drawCircle(kx + 5, 13 + 2 * h + 4, 5, sequentialColour(1.0), false, 2);
    pic.text(kx + 14, 10 + 2 * h, "ring: within the noise", 0xFFFFFF);
    int gx = kx + 170;
    canvas.drawCircle(gx + 5, 13 + h, 2, 0x606060, true, 1);
    pic.text(gx + 14, 6 + h, "no ball touched it", 0xFFFFFF);
    pic.text(gx + 14, 10 + 2 * h, "1-5: largest effects", 0xFFFFFF);
    return pic.save(path, error);
}

}  // namespace pel
