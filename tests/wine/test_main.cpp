// The main of the Windows test programs. Every ctest entry picks its tests
// with a filter, so the entry fails instead of passing with fewer tests run
// than it names:
// - when a positive pattern of the filter selects no test (a renamed test
//   or fixture drops out of its group silently otherwise, even while the
//   other patterns still select tests);
// - when a test was skipped: gtest and ctest count a skip as a pass, and a
//   test of these programs that cannot run is a fault of the set-up.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// gtest's own filter syntax: '*' any run of characters, '?' one character.
static bool globMatches(const char* pattern, const char* name)
{
    if (*pattern == '\0') {
        return *name == '\0';
    }
    if (*pattern == '*') {
        return globMatches(pattern + 1, name) || (*name != '\0' && globMatches(pattern, name + 1));
    }
    if (*name == '\0') {
        return false;
    }
    return (*pattern == '?' || *pattern == *name) && globMatches(pattern + 1, name + 1);
}

// The patterns before the first '-' of the filter, split at ':'.
static std::vector<std::string> positivePatterns(const std::string& filter)
{
    std::string positive = filter.substr(0, filter.find('-'));
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start <= positive.size()) {
        size_t end = positive.find(':', start);
        if (end == std::string::npos) {
            end = positive.size();
        }
        if (end > start) {
            patterns.push_back(positive.substr(start, end - start));
        }
        start = end + 1;
    }
    return patterns;
}

static bool anyTestMatches(const std::string& pattern)
{
    const testing::UnitTest* unit = testing::UnitTest::GetInstance();
    for (int suite = 0; suite < unit->total_test_suite_count(); ++suite) {
        const testing::TestSuite* tests = unit->GetTestSuite(suite);
        for (int test = 0; test < tests->total_test_count(); ++test) {
            std::string name = std::string(tests->name()) + "." + tests->GetTestInfo(test)->name();
            if (globMatches(pattern.c_str(), name.c_str())) {
                return true;
            }
        }
    }
    return false;
}

static int countUnmatchedPatterns()
{
    int unmatched = 0;
    for (const std::string& pattern : positivePatterns(GTEST_FLAG_GET(filter))) {
        if (!anyTestMatches(pattern)) {
            std::printf("[  FAILED  ] the filter pattern \"%s\" selects no test\n", pattern.c_str());
            ++unmatched;
        }
    }
    return unmatched;
}

static int countSkippedTests()
{
    int skipped = 0;
    const testing::UnitTest* unit = testing::UnitTest::GetInstance();
    for (int suite = 0; suite < unit->total_test_suite_count(); ++suite) {
        const testing::TestSuite* tests = unit->GetTestSuite(suite);
        for (int test = 0; test < tests->total_test_count(); ++test) {
            const testing::TestInfo* info = tests->GetTestInfo(test);
            if (info->should_run() && info->result()->Skipped()) {
                std::printf("[  FAILED  ] %s.%s was skipped\n", tests->name(), info->name());
                ++skipped;
            }
        }
    }
    return skipped;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::printf("[  FAILED  ] the filter selects no test\n");
        return 1;
    }
    int unmatched = countUnmatchedPatterns();
    int skipped = countSkippedTests();
    return unmatched > 0 || skipped > 0 ? 1 : result;
}
