// Runs the kscreen program on files in a scratch directory.
#include "tools/screen_colours.h"
#include "tools/screen_image.h"
#include "tools/screen_text.h"
#include "tools/text_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Every test works in a new directory of its own. The program is started inside it, so the bare
// names in its arguments are the files that write makes and read fetches.
class Kscreen : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kscreen-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so `dir` can be set only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) { return (dir / name).string(); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The exit status; standard output and error land in "out" and "err".
    int run(const std::string& arguments) {
        // The quotes keep paths with blanks whole. Each run overwrites "out" and "err", so they
        // must be read before the next one.
        std::string command =
            "cd '" + dir.string() + "' && '" KSCREEN_PROGRAM "' " + arguments + " >out 2>err";
        int status = std::system(command.c_str());
        // A command that didn't exit normally gives -1, a status no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
};

const std::string kText = "╔════════╗\n"
                          "║ S  Send ║\n"
                          "╚════════╝\n";
// The grid's first row is empty and its second has K in column 3, so the colour falls on the "S"
// of the text's second row.
const std::string kColours = "default = lightgrey on black\n"
                             "K = yellow on blue\n"
                             "grid\n"
                             "\n"
                             "  K\n";

} // namespace

TEST_F(Kscreen, MakesTheImageAndTheTextForm) {
    write("menu.txt", kText);
    write("menu.col", kColours);
    ASSERT_EQ(run("--image MENU.BSV --text menu.type menu.txt menu.col"), 0) << read("err");
    // The expected page is built from the same sources by the library functions, which return a
    // fault or nothing.
    Page page = blankPage();
    ASSERT_FALSE(placeText(kText, page));
    ASSERT_FALSE(placeColours(kColours, page));
    // Comparing inside EXPECT_TRUE keeps a whole binary image out of the failure message.
    EXPECT_TRUE(read("MENU.BSV") == imageFile(page));
    EXPECT_TRUE(read("menu.type") == textForm(page));
    EXPECT_EQ(read("err"), "");
}

TEST_F(Kscreen, NamesTheLineAndColumnOfACharacterWithoutACodePage437Form) {
    write("bad.txt", "Kestra\n  ☃ snow\n");
    EXPECT_EQ(run("--image bad.bsv bad.txt"), 1);
    EXPECT_EQ(read("err"),
              "kscreen: bad.txt, line 2, column 3: \"☃\" (U+2603) has no code page 437 form\n");
    // A failed run must leave no image behind that could be taken for a good one.
    EXPECT_FALSE(fs::exists(path("bad.bsv")));
}

TEST_F(Kscreen, NamesTheFaultInTheColours) {
    write("menu.txt", kText);
    write("menu.col", "K = yellow on white\n");
    EXPECT_EQ(run("--image menu.bsv menu.txt menu.col"), 1);
    // Columns count from 1: "K = yellow on " is 14 characters, so the refused colour "white"
    // begins at 15.
    EXPECT_NE(read("err").find("menu.col, line 1, column 15: "), std::string::npos) << read("err");
    EXPECT_FALSE(fs::exists(path("menu.bsv")));
}

TEST_F(Kscreen, ShowsAnImageBackAsTextAndAsSources) {
    write("menu.txt", kText);
    write("menu.col", kColours);
    ASSERT_EQ(run("--image menu.bsv menu.txt menu.col"), 0) << read("err");

    ASSERT_EQ(run("--show --plain menu.bsv"), 0) << read("err");
    std::string plain = read("out");
    EXPECT_EQ(plain.substr(0, kText.size()), kText);
    // A page has 25 rows and the text fills 3. An empty row comes out as a bare line feed, one
    // byte each.
    EXPECT_EQ(plain.size(), kText.size() + 22); // the 22 empty rows below

    ASSERT_EQ(run("--show menu.bsv"), 0);
    Page page = blankPage();
    ASSERT_FALSE(placeText(kText, page));
    ASSERT_FALSE(placeColours(kColours, page));
    EXPECT_TRUE(read("out") == textForm(page) + "\n");

    // The sources written back need not be spelled like the first ones, so it is the two images
    // that are compared.
    ASSERT_EQ(run("--source menu.bsv again.txt again.col"), 0) << read("err");
    ASSERT_EQ(run("--image again.bsv again.txt again.col"), 0) << read("err");
    EXPECT_TRUE(read("again.bsv") == read("menu.bsv"));
}

TEST_F(Kscreen, ShowReportsOddHeadersAndShortFiles) {
    // Seven header bytes and two of data, with low bytes first: 00 B8 is segment B800, A0 00
    // offset 00A0. That is 160 bytes, one row of 80 two-byte cells, so the "H" appears in the
    // second row. An odd first byte is reported but still shown.
    write("row.bsv", std::string("\x01\x00\xB8\xA0\x00\x02\x00Hx", 9));
    ASSERT_EQ(run("--show --plain row.bsv"), 0);
    EXPECT_EQ(read("out").substr(0, 3), "\nH\n");
    EXPECT_NE(read("err").find("identification byte is 01"), std::string::npos) << read("err");
    EXPECT_NE(read("err").find("2 bytes at B800:00A0"), std::string::npos) << read("err");

    // The header announces 0FA0 hex, 4000 bytes, and two follow. The literal is split so that "ab"
    // isn't read as part of the hex escape.
    write("short.bsv", std::string("\xFD\x00\xB8\x00\x00\xA0\x0F"
                                   "ab",
                                   9));
    EXPECT_EQ(run("--show short.bsv"), 1);
    EXPECT_NE(read("err").find("Bad file mode"), std::string::npos) << read("err");
}

// Status 2 is for a command line that makes no sense, 1 for a file that can't be used.
TEST_F(Kscreen, UsageAndMissingFiles) {
    EXPECT_EQ(run(""), 2);
    EXPECT_NE(read("err").find("Usage:"), std::string::npos);
    EXPECT_EQ(run("--bogus x.txt"), 2);
    EXPECT_EQ(run("--image x.bsv missing.txt"), 1);
    EXPECT_EQ(read("err"), "kscreen: can't read missing.txt\n");
}
