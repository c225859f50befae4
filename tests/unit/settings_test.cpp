/*
 * Checks that the flag fields count only when spelled exactly: "yes", "Yes" and "NO " with a blank
 * all leave their setting off.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

TEST(Settings, FlagsAreExactAndCaseSensitive) {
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
        // Only the fourth, fifth and seventh fields vary. YES with an empty folder still gives an
        // empty prefix.
        Settings s = settingsFromFields(
            {"1", "0", "", c.uploadDirFlag, c.uploadDir, "", c.dszPathFlag, "", ""});
        EXPECT_EQ(s.uploadPrefix, c.prefix) << c.uploadDirFlag;
        EXPECT_EQ(s.stagedDsz, c.staged) << c.dszPathFlag;
    }
}
