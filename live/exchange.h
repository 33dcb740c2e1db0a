// The hand-over of results from the live worker to the frame: three slots, one the writer fills,
// one the reader draws from, one in between. Publishing and taking are each one atomic exchange,
// so neither side ever waits for the other and no lock is held while the frame draws.
#pragma once

#include <atomic>
#include <cstdint>

namespace pel {

template <typename T>
class TripleBuffer {
public:
    // The writer's slot: the writer's alone until publish().
    T& back() { return slots_[back_]; }
    // Hands the back slot to the reader; the writer gets the slot in between to fill next.
    void publish() { back_ = middle_.exchange(static_cast<uint8_t>(back_ | kFresh)) & kIndex; }

    // When something was published since the last take, it becomes the front slot: true.
    bool take() {
        if ((middle_.load() & kFresh) == 0) return false;
        front_ = middle_.exchange(front_) & kIndex;
        return true;
    }
    // The reader's slot: stays as it is until the reader's next successful take().
    const T& front() const { return slots_[front_]; }
    // For setting every slot up once before the two sides start.
    T& slot(int i) { return slots_[i]; }

private:
    static constexpr uint8_t kIndex = 3;
    static constexpr uint8_t kFresh = 4;
    T slots_[3]{};
    uint8_t back_ = 0;                // writer only
    std::atomic<uint8_t> middle_{1};  // index, and kFresh while not yet taken
    uint8_t front_ = 2;               // reader only
};

}  // namespace pel
