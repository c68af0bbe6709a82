// The main of the Windows test programs. Every ctest entry picks its tests
// with a filter, so a filter that matches nothing (a renamed fixture, say)
// must fail the entry instead of passing it with no test run.
#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::printf("[  FAILED  ] the filter selects no test\n");
        return 1;
    }
    return result;
}
