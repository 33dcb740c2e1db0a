// Rendered strings kept as textures, keyed by (font, colour, text), so that text that does not
// change from frame to frame is rasterised once; and measured widths, keyed by (font, text), so
// that it is measured once. The capacity is fixed and a lookup compares
// into fixed buffers, so a frame whose texts are all cached allocates nothing. The least recently
// used entry makes room for a new one.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Texture;

namespace pel {

class TextCache {
public:
    static constexpr int kEntries = 32;
    static constexpr size_t kMaxBytes = 31;  // longer strings are not cached (none are, here)

    struct Entry {
        SDL_Texture* texture = nullptr;  // nullptr: the slot is free
        int w = 0;
        int h = 0;
        int font = 0;
        uint32_t colour = 0;
        size_t len = 0;
        char text[kMaxBytes + 1] = {};
        uint64_t lastUse = 0;
    };

    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The cached texture for the first len bytes of text, marked as just used; nullptr if none.
    const Entry* find(int font, uint32_t colour, const char* text, size_t len);
    // Takes ownership of texture under the key, evicting the least recently used entry when
    // full. len must be at most kMaxBytes.
    const Entry& insert(int font, uint32_t colour, const char* text, size_t len, SDL_Texture* texture, int w, int h);
    // Destroys every texture (before the renderer that made them goes).
    void clear();

private:
    Entry entries_[kEntries];
    uint64_t clock_ = 0;
};

// Measuring goes through the text shaper, which allocates on every call, and the pocket counts
// are measured every frame.
class WidthCache {
public:
    static constexpr int kEntries = 32;
    static constexpr size_t kMaxBytes = TextCache::kMaxBytes;

    // The width remembered for the first len bytes of text in font, marked as just used; -1 if
    // none.
    int find(int font, const char* text, size_t len);
    // Remembers w, evicting the least recently used entry when full. len must be at most kMaxBytes.
    void insert(int font, const char* text, size_t len, int w);
    // Forgets every width (before the fonts that they belong to go).
    void clear();

private:
    struct Entry {
        bool used = false;
        int font = 0;
        size_t len = 0;
        char text[kMaxBytes + 1] = {};
        int w = 0;
        uint64_t lastUse = 0;
    };
    Entry entries_[kEntries];
    uint64_t clock_ = 0;
};

}  // namespace pel
