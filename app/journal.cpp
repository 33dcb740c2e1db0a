// Writing the journal. A record's counters say what is down (a counter of 1 or more), so the
// changes between two frames' records are the down and up lines a script needs; the script's
// input starts as the headless kit's does, with nothing down and the pointer at 0,0. The file is
// written in place, not through a temporary file: a session that is killed keeps what it wrote.
#include "app/journal.h"

#include <ctime>

#include "core/input.h"

namespace pel {

namespace {

// The names a script gives the keys the game reads; every other key is key:N.
const char* keyName(int code) {
    switch (code) {
        case kKeyEscape: return "esc";
        case kKeyEnter: return "enter";
        case kKeyLeftCtrl: return "lctrl";
        case kKeyD: return "d";
        case kKeySpace: return "space";
        default: return nullptr;
    }
}

constexpr const char* kButtonNames[3] = {"lmb", "rmb", "mmb"};

std::string cannotWrite(const std::string& path, const std::string& why) {
    return "cannot write '" + path + "': " + why;
}

std::string localTime() {
    const std::time_t t = std::time(nullptr);
    char text[64];
    const std::tm* tm = std::localtime(&t);
    if (tm == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", tm) == 0) return "an unknown time";
    return text;
}

}  // namespace

SessionRecorder::~SessionRecorder() { finish(false); }

bool SessionRecorder::open(const std::string& path, const std::string& program, std::string& why) {
    path_ = path;
    std::string error;
    if (!file_.open(path, error)) {
        why = cannotWrite(path, error);
        return false;
    }
    // Each write is one call, of whole lines, so that no kill leaves half a line behind.
    lines_ = "# " + program + " recorded this session on " + localTime() + ".\n" +
             "# pelmora-sim replay FILE --dir DIR replays it, pelmora --play FILE shows it again.\n";
    write();
    if (!ok()) {
        why = error_;
        return false;
    }
    return true;
}

void SessionRecorder::seed(uint64_t seed) {
    lines_ += "seed " + std::to_string(seed) + "\n";
    write();
}

void SessionRecorder::editing() {
    lines_ += "edit\n";
    write();
}

void SessionRecorder::layout(const NailTable& nails) {
    lines_ += "# the layout at start-up, every slot: nail SLOT ACTIVE X Y\n";
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = nails.slot[i];
        lines_ += "nail " + std::to_string(i) + " " + std::to_string(n.active) + " " + std::to_string(n.x) + " " +
                  std::to_string(n.y) + "\n";
    }
    write();
}

void SessionRecorder::countedFrames() {
    if (pending_ == 0) return;
    lines_ += pending_ == 1 ? std::string("frame\n") : "frame " + std::to_string(pending_) + "\n";
    pending_ = 0;
}

void SessionRecorder::note(const FrameInput& input) {
    if (!file_.isOpen()) return;
    std::string changes;
    if (input.mouse.x != x_ || input.mouse.y != y_) {
        x_ = input.mouse.x;
        y_ = input.mouse.y;
        changes += "mouse " + std::to_string(x_) + " " + std::to_string(y_) + "\n";
    }
    for (int code = 0; code < 256; ++code) {
        const bool down = input.keys.count[code] >= 1;
        if (down == keys_[code]) continue;
        keys_[code] = down;
        const char* name = keyName(code);
        changes +=
            std::string(down ? "down " : "up ") + (name != nullptr ? name : "key:" + std::to_string(code)) + "\n";
    }
    for (int b = 0; b < 3; ++b) {
        const bool down = input.mouse.buttons[b] >= 1;
        if (down == buttons_[b]) continue;
        buttons_[b] = down;
        changes += std::string(down ? "down " : "up ") + kButtonNames[b] + "\n";
    }
    const int typed = input.typed;
    if (typed != 0) {
        // Printable characters as themselves, but '#' would start a comment.
        const bool plain = typed > 32 && typed < 127 && typed != '#';
        changes +=
            plain ? std::string("type ") + static_cast<char>(typed) + "\n" : "char " + std::to_string(typed) + "\n";
    }
    if (!changes.empty()) {
        countedFrames();
        lines_ += changes;
    }
    ++pending_;
    if (now_() - written_ >= kMaxPending) {
        countedFrames();
        write();
    }
}

void SessionRecorder::withinFrame(const std::string& line) {
    if (!file_.isOpen()) return;
    // The frames before the last one are written; the last one is counted again after the line,
    // so the line is read before that frame runs, as the frame's own input is.
    const bool counted = pending_ > 0;
    if (counted) --pending_;
    countedFrames();
    lines_ += line;
    pending_ = counted ? 1 : 0;
}

void SessionRecorder::noteTune(const std::string& target) { withinFrame("tune " + target + "\n"); }

void SessionRecorder::noteTake(const std::vector<TakenMove>& moves) {
    std::string line = "take";
    for (const TakenMove& m : moves)
        line += " " + std::to_string(m.slot) + " " + std::to_string(m.x) + " " + std::to_string(m.y);
    withinFrame(line + "\n");
}

void SessionRecorder::finish(bool closed) {
    if (!file_.isOpen()) return;
    countedFrames();
    if (closed) lines_ += "close\n";
    write();
    std::string why;
    if (!file_.close(why) && ok()) error_ = cannotWrite(path_, why);
}

void SessionRecorder::write() {
    written_ = now_();
    if (lines_.empty() || !file_.isOpen() || !ok()) return;
    std::string why;
    if (!file_.write(lines_, why)) error_ = cannotWrite(path_, why);
    lines_.clear();
}

}  // namespace pel
