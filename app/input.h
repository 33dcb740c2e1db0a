// Input sampling: where a frame's input comes from (the devices behind the kit, or a journal
// played back), its one reading into the record that the rest of the frame reads, and who keeps
// the record when a session is recorded.
#pragma once

#include <string>
#include <vector>

#include "app/tune_desk.h"
#include "core/input.h"

namespace pel {

class Kit;

// The source of a frame's input. The frame reads it once, after the message pump, and cannot
// tell the devices from a journal.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void read(DeviceState& now) = 0;
};

// The devices: the kit's keyboard, pointer and buttons, and the oldest character of its queue;
// the rest of the queue is discarded, so at most one typed character reaches a frame.
class DeviceInput final : public InputSource {
public:
    explicit DeviceInput(Kit& kit) : kit_(kit) {}
    void read(DeviceState& now) override;

private:
    Kit& kit_;
};

// Keeps each frame's record once it is sampled: the journal of a recorded session.
class InputJournal {
public:
    virtual ~InputJournal() = default;
    virtual void note(const FrameInput& input) = 0;
    // Within the frame last noted: the search for target started, the search's moves were taken.
    virtual void noteTune(const std::string& /*target*/) {}
    virtual void noteTake(const std::vector<TakenMove>& /*moves*/) {}
};

// The one reading of the frame's input: the source's moment counted into the record.
void sampleInput(InputSource& source, FrameInput& input);

}  // namespace pel
