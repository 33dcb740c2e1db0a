// A script played frame by frame: the journal's reader. The directives before each frame set the
// input that the frame samples (keys, buttons, the pointer, the typed character), force the
// random draws they name, or close the window; the seed and the starting layout are taken before
// start-up. pelmora-sim's replay and the window's playback both go through it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/script.h"
#include "board/nails.h"
#include "core/scripted_random.h"

namespace pel {

class ScriptPlayer final : public InputSource {
public:
    // Reseeds rng with the script's seed (the last one given; 1 when none is) and gathers its
    // nail lines into the starting layout. script and rng must outlive the player.
    ScriptPlayer(const std::vector<Directive>& script, ScriptedRandom& rng);

    // The layout the script starts from: the slots its nail lines give, every other slot free at
    // 0,0; nullptr when it has no nail line, and the game reads its layout file as ever.
    const NailTable* layout() const { return hasLayout_ ? &layout_ : nullptr; }

    // Whether the script asks for the editing of pelmora --edit (its edit line).
    bool edits() const { return edits_; }

    enum class Next {
        Frame,  // a frame is due, with the input as the script has set it
        Close,  // the window is closed before the next frame: its pump reports the close
        End,    // the script has run out
    };
    // Applies the directives up to the next frame.
    Next advance();

    // The input as it stands; the character is the first queued since the last frame, and the
    // rest of the queue is discarded as the kit's is.
    void read(DeviceState& now) override;

    // The directives of the search given before the frame last advanced to: the target a search
    // started for (tune), the moves taken (take). Each is the frame's alone.
    const std::string* tuneNow() const { return tune_; }
    const std::vector<int>* takeNow() const { return take_; }

private:
    const std::vector<Directive>& script_;
    ScriptedRandom& rng_;
    size_t next_ = 0;     // the next directive to apply
    int framesLeft_ = 0;  // of the frame directive under way, after the one last returned
    bool hasLayout_ = false;
    bool edits_ = false;
    NailTable layout_{};
    DeviceState state_{};  // typed: the first character queued since the last frame
    bool queued_ = false;  // whether a character is queued (a queued 0 still hides the rest)
    const std::string* tune_ = nullptr;
    const std::vector<int>* take_ = nullptr;
};

}  // namespace pel
