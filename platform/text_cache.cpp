// A linear search over 32 slots is cheaper than hashing the key for the handful of strings a
// frame draws or measures.
#include "platform/text_cache.h"

#include <SDL.h>

#include <cstring>

namespace pel {

// After an explicit clear() each slot's texture is null, so this second pass destroys nothing.
// That lets an owner empty the cache while the renderer still exists and destroy the cache later.
TextCache::~TextCache() { clear(); }

const TextCache::Entry* TextCache::find(int font, uint32_t colour, const char* text, size_t len) {
    if (len > kMaxBytes) return nullptr;
    for (Entry& e : entries_) {
        if (e.texture == nullptr || e.font != font || e.colour != colour || e.len != len) continue;
        if (std::memcmp(e.text, text, len) != 0) continue;
        e.lastUse = ++clock_;
        return &e;
    }
    return nullptr;
}

const TextCache::Entry& TextCache::insert(int font, uint32_t colour, const char* text, size_t len, SDL_Texture* texture,
                                          int w, int h) {
    // The first free slot wins at once. Only when all 32 are taken does the scan run to the end
    // and leave slot at the smallest lastUse: with stamps 7, 3 and 9 the entry stamped 3 goes.
    Entry* slot = &entries_[0];
    for (Entry& e : entries_) {
        if (e.texture == nullptr) {
            slot = &e;
            break;
        }
        if (e.lastUse < slot->lastUse) slot = &e;
    }
    if (slot->texture != nullptr) SDL_DestroyTexture(slot->texture);
    slot->texture = texture;
    slot->w = w;
    slot->h = h;
    slot->font = font;
    slot->colour = colour;
    slot->len = len;
    std::memcpy(slot->text, text, len);
    // At the limit of 31 bytes the terminator lands in text[31], the buffer's last element, so a
    // longer len would write past it.
    slot->text[len] = '\0';
    slot->lastUse = ++clock_;
    return *slot;
}

void TextCache::clear() {
    for (Entry& e : entries_) {
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        e = Entry{};
    }
}

int WidthCache::find(int font, const char* text, size_t len) {
    // The miss value is -1 because 0 is a valid width, that of an empty string.
    if (len > kMaxBytes) return -1;
    for (Entry& e : entries_) {
        if (!e.used || e.font != font || e.len != len || std::memcmp(e.text, text, len) != 0) continue;
        e.lastUse = ++clock_;
        return e.w;
    }
    return -1;
}

void WidthCache::insert(int font, const char* text, size_t len, int w) {
    // An overlong string is simply dropped here, since a width, unlike a texture, leaves nothing
    // to own or release.
    if (len > kMaxBytes) return;
    Entry* slot = &entries_[0];
    for (Entry& e : entries_) {
        if (!e.used) {
            slot = &e;
            break;
        }
        if (e.lastUse < slot->lastUse) slot = &e;
    }
    slot->used = true;
    slot->font = font;
    slot->len = len;
    std::memcpy(slot->text, text, len);
    slot->text[len] = '\0';
    slot->w = w;
    slot->lastUse = ++clock_;
}

void WidthCache::clear() {
    for (Entry& e : entries_) e = Entry{};
}

}  // namespace pel
