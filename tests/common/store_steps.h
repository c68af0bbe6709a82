// What the two kill tests of the store's file replace share, the native one
// (POSIX rename) and the Windows one (its own replace and copy in place):
// the entries their operations write, the model of the entry list after
// them, and the check that stops an operation at every file step in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace storesteps {

// The target stored by operation k: a program path with an accented letter.
inline std::string target(int k)
{
    return "C:\\Programme\\Spiele\\Sch\xE4"
           "ch " +
           std::to_string(k) + ".exe";
}

// The model's entry lines gain the pair of operation k.
inline void addPair(std::vector<std::string>& lines, int k)
{
    lines.push_back(std::to_string(k));
    lines.push_back(target(k));
}

// The model's entry lines lose the first pair on this slot.
inline void removePair(std::vector<std::string>& lines, int slot)
{
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        if (lines[i] == std::to_string(slot)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i),
                        lines.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return;
        }
    }
}

// Runs an operation stopped at its file step n, for n = 1, 2, ... below
// limit, until it gets through: stopAt(n, stopped, now) runs it, says
// whether it was stopped, and reads the state it left. Every stop must leave
// the state before or after the operation, and once after, it stays. Returns
// the number of file steps, or -1 after a failure.
template <typename State, typename StopAt>
int stopAtEveryStep(const State& before, const State& after, int limit, StopAt stopAt)
{
    bool reachedAfter = false;
    for (int n = 1; n < limit; ++n) {
        bool stopped = false;
        State now{};
        stopAt(n, stopped, now);
        if (::testing::Test::HasFatalFailure()) {
            return -1;
        }
        if (!stopped) {
            EXPECT_TRUE(now == after) << "finished, but the change is missing: " << ::testing::PrintToString(now);
            return n - 1;
        }
        if (reachedAfter) {
            EXPECT_TRUE(now == after) << "stopped at step " << n << " after the change was complete: "
                                      << ::testing::PrintToString(now);
        } else {
            EXPECT_TRUE(now == before || now == after)
                << "stopped at step " << n << ": " << ::testing::PrintToString(now);
        }
        reachedAfter = now == after;
    }
    ADD_FAILURE() << "the operation never finished";
    return -1;
}

}  // namespace storesteps
