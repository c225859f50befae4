#include "console/made_files.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {
class MadeFiles : public ScratchDirectory {};
} // namespace

// Only the file that was remembered is deleted: not one that took its name since, not
// one reached through the name of another directory, not a link put in its place.
TEST_F(MadeFiles, OnlyTheRememberedFileIsDeleted) {
    struct Case {
        const char* name;
        std::function<void()> afterwards; // what happens to "stage/dsz.com" meanwhile
        bool remains;
    } cases[] = {
        {"left alone", [] {}, false},
        {"replaced by another file",
         [] {
             std::filesystem::remove("stage/dsz.com");
             std::filesystem::copy_file("keep", "stage/dsz.com");
         },
         true},
        {"replaced by a link",
         [] {
             std::filesystem::rename("stage/dsz.com", "moved");
             std::filesystem::create_symlink("../moved", "stage/dsz.com");
         },
         true},
        {"already gone", [] { std::filesystem::remove("stage/dsz.com"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("stage");
        std::filesystem::remove("moved");
        ASSERT_EQ(mkdir("stage", 0755), 0);
        writeFile("keep", "not ours");
        writeFile("stage/dsz.com", "copy");
        rememberMadeFile("STAGE\\DSZ.COM");
        c.afterwards();
        ASSERT_EQ(chdir("stage"), 0); // the remembered name is not relative to where it is deleted
        deleteMadeFiles();
        ASSERT_EQ(chdir(".."), 0);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status("stage/dsz.com")),
                  c.remains);
    }
    // Nothing is remembered any more: a new file of that name stays.
    writeFile("stage/dsz.com", "new");
    removeMadeFiles();
    EXPECT_TRUE(std::filesystem::exists("stage/dsz.com"));
}

TEST_F(MadeFiles, StatesFollowLinksAndTellPresenceFromExistence) {
    ASSERT_EQ(mkdir("dir", 0755), 0);
    writeFile("dir/file", "x");
    std::filesystem::create_symlink("dir/file", "link");
    std::filesystem::create_symlink("nowhere", "dangling");
    FileState file = fileState("DIR\\FILE"), link = fileState("link"),
              dangling = fileState("dangling"), missing = fileState("missing"),
              here = fileState("");
    EXPECT_TRUE(sameFile(file, link));
    EXPECT_TRUE(dangling.present);
    EXPECT_FALSE(dangling.exists);
    EXPECT_FALSE(missing.present);
    EXPECT_FALSE(sameFile(missing, missing));
    EXPECT_TRUE(here.directory);
    EXPECT_FALSE(file.directory);
}
