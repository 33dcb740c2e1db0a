// The session journal: a window session written, as it goes, as a replay script (app/script.h)
// that pelmora-sim replays and the window plays back. Its lines: a comment naming the program and
// the time, the generator's seed, the layout at start-up as nail lines, then each frame's record
// as the changes of the keys, buttons and pointer, the typed character, and frame counts between;
// with a search in the window, the target it was started for and the moves taken, as data.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/input.h"
#include "board/nails.h"
#include "core/atomic_file.h"

namespace pel {

class SessionRecorder final : public InputJournal {
public:
    using Clock = std::chrono::steady_clock;
    // How long frames may wait, counted, before their count is written: what a kill can cost.
    static constexpr Clock::duration kMaxPending = std::chrono::seconds(1);

    // now tells the time that decides when the pending frames are written.
    explicit SessionRecorder(Clock::time_point (*now)() = &Clock::now) : now_(now) {}
    ~SessionRecorder() override;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Replaces the file at path with the header comment: program (such as "pelmora 0.1") wrote it,
    // and when. false, with why, when it cannot be written.
    bool open(const std::string& path, const std::string& program, std::string& why);
    void seed(uint64_t seed);
    // The session edits as pelmora --edit does: the script's edit line, so it replays the same.
    void editing();
    // The table as start-up left it, before the first frame's cull: every slot, free ones too.
    void layout(const NailTable& nails);
    // One frame: what changed since the last one, or one more frame counted.
    void note(const FrameInput& input) override;
    // Within the frame last noted: "tune TARGET", "take SLOT X Y ..." before that frame's count.
    void noteTune(const std::string& target) override;
    void noteTake(const std::vector<TakenMove>& moves) override;
    // The end of the session: the frames still counted, then "close" when the window was closed
    // (or failed), and the file is closed. Whatever happens after is not written.
    void finish(bool closed);

    // false once a write failed; the rest of the session is not written then.
    bool ok() const { return error_.empty(); }
    // "cannot write 'PATH': why", for one line on stderr.
    const std::string& error() const { return error_; }

private:
    void countedFrames();
    // A line that belongs to the frame last noted, which is counted but not yet written.
    void withinFrame(const std::string& line);
    void write();

    Clock::time_point (*now_)();
    StreamFile file_;
    std::string path_;
    std::string error_;
    std::string lines_;  // whole lines not written yet
    Clock::time_point written_{};
    int64_t pending_ = 0;  // frames counted since the last frame line
    bool keys_[256] = {};  // what the last frame had down
    bool buttons_[3] = {};
    int32_t x_ = 0;
    int32_t y_ = 0;
};

}  // namespace pel
