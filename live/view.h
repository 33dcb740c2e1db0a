// The live mode in the window: each frame it offers the worker the nail table on the board when
// that has changed, takes the newest figures, and draws them with the board. Only the frame's
// thread calls it.
#pragma once

#include <cstdio>

#include "app/game.h"
#include "live/search_desk.h"
#include "live/worker.h"

namespace pel {

class LiveView : public FrameAddition {
public:
    // report set: every figure set that becomes current is written to it as one JSON line.
    LiveView(LiveWorker& worker, std::FILE* report);

    // After the game's start-up: the font and, for heat, the image the density goes into.
    void start(Canvas& canvas, bool heat);

    // With pelmora --edit: the figures say what they are and how far along the exact ones are,
    // stand on black over the heat, and the search of desk (when given) is drawn with them.
    void editing(SearchDesk* desk);

    void drawUnder(const Game& game, Canvas& canvas) override;
    void drawOver(const Game& game, Canvas& canvas) override;

private:
    void follow(const NailTable& nails);
    void text(Canvas& canvas, int x, int top, const char* text, int len, uint32_t colour, bool centre);
    void drawLegend(Canvas& canvas, bool exact);
    void drawExactProgress(Canvas& canvas);

    LiveWorker& worker_;
    std::FILE* report_;
    FontHandle font_ = -1;
    ImageHandle heatImage_ = -1;
    NailTable offered_{};
    bool everOffered_ = false;
    bool offerDue_ = false;
    bool current_ = false;  // front() is for the table on the board
    uint64_t uploadedSerial_ = 0;
    uint64_t reportedSerial_ = 0;
    bool editing_ = false;
    SearchDesk* desk_ = nullptr;
};

// One figure set as a JSON line: whether it is exact, balls (the draws, when exact), seed (null
// when exact), each pocket's count and share, the balls that reached no pocket, as
// pelmora-sim stats --json names them. Written into a fixed buffer.
void writeFiguresLine(const LiveFigures& figures, std::FILE* out);

}  // namespace pel
