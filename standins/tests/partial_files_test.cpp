#include "standins/receive/partial_files.h"

#include <gtest/gtest.h>

TEST(StandinPartialFiles, ARecordReadsBackAsWritten) {
    PartialRecord r;
    r.sentName = std::string("a\tb\nc\0d", 7);
    r.sentSize = 2000000;
    r.sentDate = 1700000000;
    r.placedAs = "a b.0";
    r.device = 2049;
    r.inode = 1234567;
    r.size = 1048576;
    r.modifiedSeconds = 1700000100;
    r.modifiedNanoseconds = 999999999;
    r.copied = true;
    PartialRecord back;
    ASSERT_TRUE(parsePartialRecord(formatPartialRecord(r) + "\n\n\n", back));
    EXPECT_EQ(formatPartialRecord(back), formatPartialRecord(r));
    for (const char* text : {"", "kestra partial file 1\n", "kestra partial file 1\nzz 1 2\n",
                             "something else\n61 1 2\n- 0 0 0 0 0 0\n"})
        EXPECT_FALSE(parsePartialRecord(text, back)) << text;
}

TEST(StandinPartialFiles, AResumeExtendsOnlyTheRecordedPartial) {
    PartialRecord r;
    r.sentName = "foo";
    r.sentSize = 2000;
    r.sentDate = 1700000000;
    r.placedAs = "foo";
    r.device = 1;
    r.inode = 2;
    r.size = 1024;
    r.modifiedSeconds = 5;
    r.modifiedNanoseconds = 6;
    FileHere same{true, true, 1, 2, 1024, 5, 6};
    FileHere touched = same;
    touched.modifiedNanoseconds = 7;
    FileHere replaced = same;
    replaced.inode = 3;
    FileHere longer = same;
    longer.size = 1500;
    FileHere gone;
    FileHere directory = same;
    directory.regular = false;
    PartialRecord whole = r;
    whole.size = 2000;
    FileHere wholeHere = same;
    wholeHere.size = 2000;
    PartialRecord unplaced = r;
    unplaced.placedAs.clear();
    struct Case {
        const char* what;
        bool found;
        PartialRecord record;
        std::string name;
        std::int64_t size, date;
        FileHere here;
        ResumeVerdict verdict;
    } const cases[] = {
        {"as recorded", true, r, "foo", 2000, 1700000000, same, ResumeVerdict::Resume},
        {"no record", false, r, "foo", 2000, 1700000000, same, ResumeVerdict::NotRecorded},
        {"a record not yet placed", true, unplaced, "foo", 2000, 1700000000, same,
         ResumeVerdict::NotRecorded},
        {"another name", true, r, "bar", 2000, 1700000000, same, ResumeVerdict::OtherHeader},
        {"another size", true, r, "foo", 2001, 1700000000, same, ResumeVerdict::OtherHeader},
        {"no size", true, r, "foo", -1, 1700000000, same, ResumeVerdict::OtherHeader},
        {"another date", true, r, "foo", 2000, 1700000001, same, ResumeVerdict::OtherHeader},
        {"changed since", true, r, "foo", 2000, 1700000000, touched, ResumeVerdict::ChangedSince},
        {"replaced since", true, r, "foo", 2000, 1700000000, replaced, ResumeVerdict::ChangedSince},
        {"grown since", true, r, "foo", 2000, 1700000000, longer, ResumeVerdict::ChangedSince},
        {"gone", true, r, "foo", 2000, 1700000000, gone, ResumeVerdict::ChangedSince},
        {"a directory now", true, r, "foo", 2000, 1700000000, directory,
         ResumeVerdict::ChangedSince},
        {"whole already", true, whole, "foo", 2000, 1700000000, wholeHere,
         ResumeVerdict::AlreadyWhole},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resumeVerdict(c.found, c.record, c.name, c.size, c.date, c.here), c.verdict)
            << c.what;
}

TEST(StandinPartialFiles, WhatBecomesOfAReceivedFile) {
    struct Case {
        const char* what;
        AreaFileFacts facts;
        FileFate fate;
    } const cases[] = {
        {"a file of its own", {false, true, false, false, 10, 0}, FileFate::MoveIn},
        {"a copy extended", {true, true, true, true, 2000, 1024}, FileFate::Resumed},
        {"a copy left alone", {true, false, true, true, 1024, 1024}, FileFate::NothingAdded},
        {"a copy's last KiB rewritten alike",
         {true, true, true, true, 1500, 1500},
         FileFate::NothingAdded},
        {"a copy's last KiB rewritten otherwise",
         {true, true, false, true, 2000, 1500},
         FileFate::Mixed},
        {"a copy rewritten from its start",
         {true, true, false, false, 2000, 1500},
         FileFate::MoveIn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileFate(c.facts), c.fate) << c.what;
}

TEST(StandinPartialFiles, ASendersDateIsTakenWhenItCanBeTrue) {
    const std::int64_t now = 1766707200; // 2025-12-26
    struct Case {
        std::int64_t date;
        bool plausible;
    } const cases[] = {
        {315532800, true},    {315532799, false},
        {0, false},           {-1, false},
        {now, true},          {now + 86400, true},
        {now + 86401, false}, {15010000000LL, false}, // the year 2446
        {1000000000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plausibleDate(c.date, now), c.plausible) << c.date;
}
