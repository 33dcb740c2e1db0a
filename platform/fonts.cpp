// FreeType's library object is shared by every font, and creating or destroying fonts on it is
// not thread-safe; one lock serialises those (rendering with a font needs no lock). Pattern
// matches are remembered for the life of the process: asking fontconfig again for every kit
// would cost more than the rest of a kit's construction.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>
#include <vector>

namespace pel {

namespace {

std::mutex gLock;
int gTtfUsers = 0;

struct FontFile {
    std::string pattern;
    std::string path;  // empty: fontconfig found nothing
    int index = 0;
};
std::vector<FontFile> gMatches;

// Called with gLock held.
const FontFile& matchFont(const char* pattern) {
    for (const FontFile& f : gMatches) {
        if (f.pattern == pattern) return f;
    }
    FontFile found{pattern, {}, 0};
    if (FcInit()) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
        if (pat != nullptr) {
            FcConfigSubstitute(nullptr, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pat, &result);
            FcChar8* file = nullptr;
            if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                found.path = reinterpret_cast<const char*>(file);
                int index = 0;
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
            }
            if (match != nullptr) FcPatternDestroy(match);
            FcPatternDestroy(pat);
        }
    }
    gMatches.push_back(found);
    return gMatches.back();
}

// Called with gLock held. The height grows with the point size, so a short walk from the height
// itself finds the point size (a few steps: fonts are about as high as their point size).
TTF_Font* openAtHeight(const FontFile& file, int height) {
    if (file.path.empty() || height <= 0) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), height, file.index);
    if (font == nullptr) return nullptr;
    const int limit = 4 * height + 8;
    int pt = height;
    while (pt > 1 && TTF_FontHeight(font) > height) TTF_SetFontSize(font, --pt);
    while (pt < limit && TTF_FontHeight(font) < height) TTF_SetFontSize(font, ++pt);
    if (TTF_FontHeight(font) > height && pt > 1) TTF_SetFontSize(font, pt - 1);
    return font;
}

}  // namespace

bool acquireTtf() {
    std::lock_guard<std::mutex> hold(gLock);
    if (gTtfUsers == 0 && TTF_Init() != 0) return false;
    ++gTtfUsers;
    return true;
}

void releaseTtf() {
    std::lock_guard<std::mutex> hold(gLock);
    if (gTtfUsers > 0 && --gTtfUsers == 0) TTF_Quit();
}

TTF_Font* openFontByHeight(const char* pattern, int height) {
    std::lock_guard<std::mutex> hold(gLock);
    TTF_Font* font = openAtHeight(matchFont(pattern), height);
    if (font == nullptr) font = openAtHeight(matchFont("sans-serif"), height);
    return font;
}

void closeFont(TTF_Font* font) {
    if (font == nullptr) return;
    std::lock_guard<std::mutex> hold(gLock);
    TTF_CloseFont(font);
}

}  // namespace pel
