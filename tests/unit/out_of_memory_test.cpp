#include "console/failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRA_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRA_UNDER_ASAN 1
#endif

// A file or a text too big for memory ends the run as any failure does, not in an abort.
TEST(OutOfMemory, AFailedAllocationIsTheFailureStop) {
#if defined(KESTRA_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer reports an impossible allocation itself";
#else
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            std::set_new_handler(outOfMemoryStop);
            volatile std::size_t huge = SIZE_MAX / 4;
            static char* volatile bytes = nullptr;
            bytes = new char[huge];
            std::_Exit(bytes != nullptr ? 98 : 97);
        },
        ::testing::ExitedWithCode(kExitFailure),
        "\r\nOut of memory in module KESTRA   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
#endif
}
