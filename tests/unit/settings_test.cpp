#include "core/settings.h"

#include <gtest/gtest.h>

TEST(DeriveSettings, FlagsAreExactAndCaseSensitive) {
    struct Case {
        const char* uploadDirFlag;
        const char* uploadDir;
        const char* dszPathFlag;
        const char* prefix;
        bool staged;
    } cases[] = {
        {"YES", "C:\\OUT\\", "NO", "C:\\OUT\\", true},
        {"YES", "", "no", "", false},
        {"yes", "C:\\OUT\\", "No", "", false},
        {"Yes", "C:\\OUT\\", "NO ", "", false},
        {"", "C:\\OUT\\", "", "", false},
    };
    for (const Case& c : cases) {
        Settings s;
        s.uploadDirFlag = c.uploadDirFlag;
        s.uploadDir = c.uploadDir;
        s.dszPathFlag = c.dszPathFlag;
        deriveSettings(s);
        EXPECT_EQ(s.uploadPrefix, c.prefix) << c.uploadDirFlag;
        EXPECT_EQ(s.stagedDsz, c.staged) << c.dszPathFlag;
    }
}
