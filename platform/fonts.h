// Fonts: a fontconfig pattern becomes a font file (never a hard-coded path), and a character
// height in pixels becomes the point size that gives it.
#pragma once

#include <SDL_ttf.h>

namespace pel {

// TTF_Init and TTF_Quit, counted, so that kits can come and go (one per replay or test) and live
// side by side on several threads. false when SDL_ttf cannot start.
bool acquireTtf();
void releaseTtf();

// The font that fontconfig matches for pattern (for example "MS Gothic:lang=ja"), or else for
// "sans-serif", at the point size whose TTF_FontHeight is height, or the nearest below it when no
// point size gives that height exactly. nullptr when no font can be loaded. Needs acquireTtf.
TTF_Font* openFontByHeight(const char* pattern, int height);
void closeFont(TTF_Font* font);

}  // namespace pel
