// PNG files through the core's file helpers: SDL_image encodes into and decodes from memory,
// and the file itself is read and written only by those helpers.
#include "platform/image_files.h"

#include <SDL_image.h>

#include <new>

#include "core/atomic_file.h"
#include "core/input_file.h"

namespace pel {

namespace {

// A sprite is a few kilobytes; anything this large is no image of ours.
constexpr size_t kMaxImageBytes = size_t{64} << 20;

// An SDL_RWops that only appends what is written to a string.
size_t SDLCALL appendBytes(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    try {
        static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}
size_t SDLCALL readNothing(SDL_RWops* /*rw*/, void* /*data*/, size_t /*size*/, size_t /*count*/) { return 0; }
Sint64 SDLCALL noSize(SDL_RWops* /*rw*/) { return -1; }
Sint64 SDLCALL noSeek(SDL_RWops* /*rw*/, Sint64 /*offset*/, int /*whence*/) { return -1; }
int SDLCALL freeRw(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

bool writePngFile(SDL_Surface* surface, const char* path, std::string& error) {
    std::string bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) {
        error = std::string(path) + ": cannot encode the picture: " + SDL_GetError();
        return false;
    }
    rw->size = noSize;
    rw->seek = noSeek;
    rw->read = readNothing;
    rw->write = appendBytes;
    rw->close = freeRw;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
        error = std::string(path) + ": cannot encode the picture: " + SDL_GetError();
        return false;
    }
    WriteResult r = replaceFile(path, bytes, "the picture");
    error = r.error;
    return r.ok;
}

SDL_Surface* readImageFile(const char* path) {
    std::string bytes;
    std::string error;
    if (!readWholeInput(path, kMaxImageBytes, bytes, error)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return nullptr;
    return IMG_Load_RW(rw, 1);
}

}  // namespace pel
