// The script's directives turned into the state of the devices, frame by frame, exactly as the
// headless kit would hold it: keys and buttons last until changed, characters wait for the next
// frame and only the first of them is taken.
#include "app/script_player.h"

namespace pel {

namespace {

void press(DeviceState& s, const Control& c, bool down) {
    if (c.isButton) {
        const int bit = 1 << c.index;
        s.buttons = down ? s.buttons | bit : s.buttons & ~bit;
    } else {
        s.keys[c.index] = down ? 1 : 0;
    }
}

}  // namespace

ScriptPlayer::ScriptPlayer(const std::vector<Directive>& script, ScriptedRandom& rng) : script_(script), rng_(rng) {
    rng_.reseed(1);
    for (const Directive& d : script_) {
        if (d.op == Op::Seed) rng_.reseed(d.seed);
        if (d.op == Op::Edit) edits_ = true;
        if (d.op == Op::Nail) {
            hasLayout_ = true;
            layout_.slot[d.values[0]] = Nail{d.values[1], d.values[2], d.values[3]};
        }
    }
}

ScriptPlayer::Next ScriptPlayer::advance() {
    tune_ = nullptr;
    take_ = nullptr;
    if (framesLeft_ > 0) {
        --framesLeft_;
        return Next::Frame;
    }
    while (next_ < script_.size()) {
        const Directive& d = script_[next_++];
        switch (d.op) {
            case Op::Seed:
            case Op::Nail:
            case Op::Edit: break;  // taken before start-up
            case Op::Rand:
                for (int v : d.values) rng_.force(v, d.line);
                break;
            case Op::Mouse:
                state_.x = d.values[0];
                state_.y = d.values[1];
                break;
            case Op::Down: press(state_, d.control, true); break;
            case Op::Up: press(state_, d.control, false); break;
            case Op::Type:
                if (!queued_ && !d.text.empty()) state_.typed = static_cast<unsigned char>(d.text[0]);
                queued_ = queued_ || !d.text.empty();
                break;
            case Op::Char:
                if (!queued_) state_.typed = d.values[0];
                queued_ = true;
                break;
            case Op::Frame:
                if (d.values[0] == 0) break;
                framesLeft_ = d.values[0] - 1;
                return Next::Frame;
            case Op::Close: next_ = script_.size(); return Next::Close;
            case Op::Tune: tune_ = &d.text; break;
            case Op::Take: take_ = &d.values; break;
        }
    }
    return Next::End;
}

void ScriptPlayer::read(DeviceState& now) {
    now = state_;
    state_.typed = 0;
    queued_ = false;
}

}  // namespace pel
