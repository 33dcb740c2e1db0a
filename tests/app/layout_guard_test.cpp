// What keeps a board around the window's saves: the file the reader did not read to its end kept
// as it was before the first save, a failed save's board kept beside the file or in the per-user
// folder, and what start-up says of a board left unsaved.
#include "app/layout_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/session_folder.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using test::readFile;

class LayoutGuard : public test::SessionFolder {
protected:
    LayoutGuard() : SessionFolder("pelmora-guard") {}
    void SetUp() override {
        SessionFolder::SetUp();
        fs::create_directories(dir_ / "boards");
        layout = (dir_ / "boards" / "x.dat").string();
        rescueFolder = (dir_ / "user" / "pelmora").string();
    }
    static void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string bytesOf(const NailTable& t) {
        char bytes[kLayoutMaxBytes];
        return {bytes, formatNails(t, bytes, sizeof bytes)};
    }

    std::string layout;
    std::string rescueFolder;
};

// The typo of a new user: a ';' for the first comma of line 30. The first save keeps the file as
// it was (beside an older copy, which stays) and writes the table the reader read; the next save
// keeps nothing more.
TEST_F(LayoutGuard, TheFileNotReadToItsEndIsKeptBeforeTheFirstSave) {
    std::string typo = readFile(fs::path(PELMORA_SOURCE_DIR) / "layouts/default.dat");
    typo[typo.find("\n1,291,100") + 2] = ';';
    write(layout, typo);
    write(layout + ".orig", "an older copy");
    NailTable nails{};
    LayoutRead read;
    std::string error;
    ASSERT_TRUE(loadNails(nails, layout.c_str(), error, &read)) << error;
    SaveGuard guard = guardFor(layout, read, rescueFolder);
    ASSERT_TRUE(guard.keepOriginal);

    SaveResult r = guardedSave(nails, layout.c_str(), &guard);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readFile(layout + ".orig.1"), typo);
    EXPECT_EQ(readFile(layout + ".orig"), "an older copy");
    EXPECT_EQ(readFile(layout), bytesOf(nails));
    ASSERT_EQ(guard.said.size(), 1U);
    EXPECT_NE(guard.said[0].find(layout + ".orig.1"), std::string::npos) << guard.said[0];

    ASSERT_TRUE(guardedSave(nails, layout.c_str(), &guard).ok);
    EXPECT_FALSE(fs::exists(layout + ".orig.2"));
    // A file read to its end is saved as it always was.
    EXPECT_FALSE(guardFor(layout, LayoutRead{}, rescueFolder).keepOriginal);
}

// A save that cannot be made keeps the board beside the file, under the next free name, or, with
// the file's folder gone, in the per-user folder; the error says where.
TEST_F(LayoutGuard, AFailedSaveKeepsTheBoard) {
    NailTable nails{};
    setNail(nails, 0, Nail{1, 320, 150});
    SaveGuard guard = guardFor(layout, LayoutRead{}, rescueFolder);

    fs::create_directories(layout);  // the file became a folder: the save fails, its folder is there
    write(layout + ".unsaved", "an older board");
    SaveResult beside = guardedSave(nails, layout.c_str(), &guard);
    EXPECT_FALSE(beside.ok);
    EXPECT_NE(beside.error.find("the board is kept in " + layout + ".unsaved.1"), std::string::npos) << beside.error;
    EXPECT_EQ(readFile(layout + ".unsaved.1"), bytesOf(nails));
    EXPECT_EQ(readFile(layout + ".unsaved"), "an older board");

    fs::remove_all(dir_ / "boards");  // the folder removed mid-session
    SaveResult elsewhere = guardedSave(nails, layout.c_str(), &guard);
    EXPECT_FALSE(elsewhere.ok);
    const std::string kept = rescueFolder + "/x.dat.unsaved";
    EXPECT_NE(elsewhere.error.find("the board is kept in " + kept), std::string::npos) << elsewhere.error;
    EXPECT_EQ(readFile(kept), bytesOf(nails));
}

TEST_F(LayoutGuard, StartUpSaysWhenABoardWasLeftUnsaved) {
    write(layout, "1,1,1\r\n");
    EXPECT_TRUE(startNotes(layout, "x.dat", LayoutRead{}).empty());
    write(layout + ".unsaved", "1,2,2\r\n");
    // Older than the file: a board saved since, nothing to say.
    const struct utimbuf old { 1000, 1000 };
    ::utime((layout + ".unsaved").c_str(), &old);
    EXPECT_TRUE(startNotes(layout, "x.dat", LayoutRead{}).empty());
    ::utime((layout + ".unsaved").c_str(), nullptr);
    const struct utimbuf older { 900, 900 };
    ::utime(layout.c_str(), &older);
    const std::vector<std::string> notes = startNotes(layout, "x.dat", LayoutRead{});
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].rfind("x.dat.unsaved is newer than x.dat", 0), 0U) << notes[0];
    // On the screen, in lines that fit the board.
    for (size_t at = 0, end = 0; (end = screenLines(notes, 40).find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_LE(end - at, 40U);
}

}  // namespace
}  // namespace pel
