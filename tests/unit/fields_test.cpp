#include "core/fields.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

using namespace std::string_literals;
using Fields = std::vector<std::string>;

namespace {

const Fields kNine = {"1", "0", "C:\\IN", "YES", "C:\\OUT", "C:\\DSZIN", "NO", "C:\\", "D:\\"};

struct FieldCase {
    const char* name;
    std::string bytes;
    std::size_t count;
    Fields fields;
    bool pastEnd;
};

} // namespace

TEST(ParseFields, FollowsTheFieldRules) {
    const FieldCase cases[] = {
        {"nine CRLF lines, trailing blanks removed",
         "1  \r\n0\r\nC:\\IN \r\nYES\r\nC:\\OUT   \r\nC:\\DSZIN\r\nNO\r\nC:\\\r\nD:\\ \r\n", 9,
         kNine, false},
        {"one line of nine comma fields", "1,0,C:\\IN,YES,C:\\OUT,C:\\DSZIN,NO,C:\\,D:\\\r\n", 9,
         kNine, false},
        {"no line end after the last field", "1,0,C:\\IN,YES,C:\\OUT,C:\\DSZIN,NO,C:\\,D:\\", 9,
         kNine, false},
        {"empty lines and nothing between commas give empty fields",
         "a\r\n\r\n,,b\r\n",
         5,
         {"a", "", "", "", "b"},
         false},
        {"leading blanks, tabs and line feeds go, trailing tabs stay",
         "  \t\n x \t \r\nb",
         2,
         {"x \t", "b"},
         false},
        {"quoted field keeps commas, blanks and line ends",
         "\" a, b \r\nc \" , x\r\n",
         2,
         {" a, b \r\nc ", "x"},
         false},
        {"quoted field then line end", "\"a\"  \r\n\"\"\r\nz", 3, {"a", "", "z"}, false},
        {"text behind a closing quote begins the next field",
         "\"a\"b,c",
         3,
         {"a", "b", "c"},
         false},
        {"bare line feed behind a closing quote", "\"a\"\nb\r\n", 2, {"a", "b"}, false},
        {"missing closing quote runs to the end",
         "x,\"abc, def\r\nghi\r\n",
         2,
         {"x", "abc, def\r\nghi\r\n"},
         false},
        {"missing closing quote leaves nothing for later fields",
         "x,\"abc\r\n",
         3,
         {"x", "abc\r\n"},
         true},
        {"bare line feeds run the lines together",
         "1\n0\nC:\\IN\nYES\nC:\\OUT\nX\nNO\nC:\\\nD:\\\n",
         9,
         {"10C:\\INYESC:\\OUTXNOC:\\D:\\"},
         true},
        {"bare line feeds with commas still separate", "1,\n0,\nx\n", 3, {"1", "0", "x"}, false},
        {"code 26 after the fifth field ends the file",
         "1\r\n0\r\nC:\\IN\r\nYES\r\nC:\\OUT\r\n\x1a"
         "C:\\DSZIN\r\nNO\r\nC:\\\r\nD:\\\r\n",
         9,
         {"1", "0", "C:\\IN", "YES", "C:\\OUT"},
         true},
        {"code 26 inside a field ends it",
         "ab\x1a"
         "cd,e",
         2,
         {"ab"},
         true},
        {"code 0 dropped anywhere", "A\0B\r\0\n\"C\0D\"\0,\0E\0"s, 3, {"AB", "CD", "E"}, false},
        {"carriage return directly after a line feed is dropped",
         "A\n\rB\r\nC\n\n\r",
         2,
         {"AB", "C"},
         false},
        {"carriage return alone ends a field", "a\rb\r", 2, {"a", "b"}, false},
        {"more than nine fields: the rest is not read",
         "1,2,3,4,5,6,7,8,9,10,11\r\n12",
         9,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         false},
        {"eight fields asked nine",
         "1,2,3,4,5,6,7,8\r\n",
         9,
         {"1", "2", "3", "4", "5", "6", "7", "8"},
         true},
        {"comma at the very end: the next field has not begun", "a,", 2, {"a"}, true},
        {"blanks only", "   ", 1, {}, true},
        {"empty file", "", 1, {}, true},
        {"letter case kept", "Com1,dSz", 2, {"Com1", "dSz"}, false},
        {"runs of blanks: kept inside a field, gone at its end",
         "a             b           \r\n c  d         ",
         2,
         {"a             b", "c  d"},
         false},
    };
    for (const FieldCase& c : cases) {
        FieldsRead read = parseFields(c.bytes, c.count);
        EXPECT_EQ(read.fields, c.fields) << c.name;
        EXPECT_EQ(read.pastEnd, c.pastEnd) << c.name;
    }
}

// A field is kept to kFieldLimit bytes: one that reaches it is cut there, untrimmed, and the
// fields behind it are read as ever; one that is short once trimmed is kept whole.
TEST(ParseFields, KeepsAFieldToTheLimit) {
    const std::string limit(kFieldLimit, 'x');
    const std::string blanks(3 * kFieldLimit, ' ');
    const std::string more(2 * kFieldLimit, 'y');
    const FieldCase cases[] = {
        {"a field of the limit is kept whole", limit + ",b", 2, {limit, "b"}, false},
        {"a longer one is cut, the next still read",
         limit + more + "\r\nb",
         2,
         {limit, "b"},
         false},
        {"the last field cut, whatever follows",
         "a," + limit + more + "\x1a",
         2,
         {"a", limit},
         false},
        {"padded with blanks: trimmed to its text",
         "in/" + blanks + "\r\nb\r\n",
         2,
         {"in/", "b"},
         false},
        {"the last field padded with blanks, then the end",
         "a\r\nin/" + blanks,
         2,
         {"a", "in/"},
         false},
        {"blanks then more text: cut, the blanks kept",
         "in/" + blanks + "z,b",
         2,
         {"in/" + blanks.substr(0, kFieldLimit - 3), "b"},
         false},
        {"leading blanks and tabs are not counted",
         "\t" + blanks + limit + "\r\nb",
         2,
         {limit, "b"},
         false},
        {"a quoted field is cut, the next still read",
         "\"" + limit + ",\r\n" + more + "\",b",
         2,
         {limit, "b"},
         false},
        {"code 0 is not counted", std::string(kFieldLimit, '\0') + "a,b", 2, {"a", "b"}, false},
        {"too few fields behind a long one", limit + more + ",b", 3, {limit, "b"}, true},
    };
    for (const FieldCase& c : cases) {
        FieldsRead read = parseFields(c.bytes, c.count);
        EXPECT_EQ(read.fields, c.fields) << c.name;
        EXPECT_EQ(read.pastEnd, c.pastEnd) << c.name;
    }
}

class ReadSettingsFields : public ScratchDirectory {};

TEST_F(ReadSettingsFields, ReadsTheNamedFile) {
    writeFile("param.dat",
              "1\r\n0\r\nC:\\IN\r\nYES\r\nC:\\OUT\r\nC:\\DSZIN\r\nNO\r\nC:\\\r\nD:\\\r\n");
    EXPECT_EQ(readSettingsFields("param.dat", 9), kNine);
}

TEST_F(ReadSettingsFields, EndsTheRunWhenFieldsAreMissing) {
    writeFile("param.dat", "1\r\n0\r\nC:\\IN\r\nYES\r\nC:\\OUT\r\nC:\\DSZIN\r\nNO\r\nC:\\\r\n");
    const auto here = Where::here();
    expectFailure(inChild([&] { readSettingsFields("param.dat", 9, here); }),
                  Failure::InputPastEndOfFile, here);
}

TEST_F(ReadSettingsFields, EndsTheRunWithoutTheFile) {
    const auto here = Where::here();
    expectFailure(inChild([&] { readSettingsFields("param.dat", 9, here); }), Failure::FileNotFound,
                  here);
}

// The file is read in pieces and only as far as the fields asked for reach; however the
// pieces fall, what is read is what the whole file gives.
TEST_F(ReadSettingsFields, ReadingStopsBehindTheLastFieldAndGivesTheSameFields) {
    const std::string longText(70000, 'L');
    const std::string tail(300000, 'T');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t count;
    } cases[] = {
        {"nine short fields and a long tail", "a\r\nb\r\nc,d,e,f,g,h,i\r\n" + tail, 9},
        {"the last field long, then a tail", "a,b\r\n" + longText + "\r\n" + tail, 3},
        {"the last field running to the end", "a,b\r\n" + longText + tail, 3},
        {"a line feed then a carriage return across the pieces",
         "a," + std::string(65533, 'x') + "\n\r" + "y,z\r\n" + tail, 2},
        {"a quoted field over many pieces",
         "a,\"" + longText + ",\r\n" + longText + "\" ,next\r\n" + tail, 3},
        {"a quote that never closes", "a,\"" + longText + tail, 2},
        {"code 26 in the tail", "a,b\r\n" + tail + "\x1a" + "c\r\n", 3},
        {"code 0 everywhere", std::string(5000, '\0') + "a\0,b\r\n"s + tail, 2},
        {"a middle field padded with blanks over many pieces",
         "a,in/" + std::string(200000, ' ') + "\r\nb\r\n" + tail, 3},
        {"the last field over the limit", "a," + tail + tail, 2},
    };
    for (const Case& c : cases) {
        writeFile("param.dat", c.bytes);
        FieldsRead whole = parseFields(c.bytes, c.count);
        if (whole.pastEnd) {
            EXPECT_EXIT(readSettingsFields("param.dat", c.count), ::testing::ExitedWithCode(1),
                        "Input past end of file")
                << c.name;
        } else {
            EXPECT_EQ(readSettingsFields("param.dat", c.count), whole.fields) << c.name;
        }
    }
}
