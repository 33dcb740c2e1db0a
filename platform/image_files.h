// The kits' image files: pictures written whole through the one atomic writer, and images read
// through the bounded reader, so that neither a device nor a FIFO under an image's name can
// hang the program.
#pragma once

#include <SDL.h>

#include <string>

namespace pel {

// Encodes surface as a PNG in memory and replaces the file at path with it whole; false, with
// why in error ("PATH: what failed: why"), when it cannot.
bool writePngFile(SDL_Surface* surface, const char* path, std::string& error);

// The image in the file at path (any format SDL_image reads), or nullptr when it cannot be read
// or is larger than any image the game could use.
SDL_Surface* readImageFile(const char* path);

}  // namespace pel
