// The typed-character queue: a fixed ring buffer, so queuing and taking characters never
// allocates. When it is full, further characters are dropped until the game takes some.
#pragma once

#include <cstdint>

namespace pel {

class CharQueue {
public:
    static constexpr int kCapacity = 256;

    // false when the queue is full and code was dropped.
    bool push(int code) {
        if (count_ == kCapacity) return false;
        codes_[(head_ + count_) % kCapacity] = code;
        ++count_;
        return true;
    }
    // The oldest code, removed; 0 when empty.
    int pop() {
        if (count_ == 0) return 0;
        int code = codes_[head_];
        head_ = (head_ + 1) % kCapacity;
        --count_;
        return code;
    }
    void clear() {
        head_ = 0;
        count_ = 0;
    }
    int size() const { return count_; }

private:
    int32_t codes_[kCapacity] = {};
    int head_ = 0;
    int count_ = 0;
};

}  // namespace pel
