// What the two kill tests of the store's file replace share, the native one
// (POSIX rename) and the Windows one (its own replace and copy in place):
// the entries their operations write, the model of the entry list after
// them, the check that stops an operation at every file step in turn, and
// the one that kills a loop of operations at random instants.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <string>
#include <type_traits>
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

// How far a loop of operations 1, 2, ... got when it was killed: the
// operation it had begun and the last one it finished.
struct KillPoint {
    int started = 0;
    int finished = 0;
};

// What a run of kills saw, for the figures.
struct KillFigures {
    int kills = 0;
    int midOperation = 0;  // inside an operation, not between two
    int afterSome = 0;     // after at least one whole operation
};

// Kills a loop of operations at random instants, up to `rounds` times within
// `budget`. killOnce(whole, fraction, seen, now) starts the loop on fresh
// files, lets `whole` operations (0 to mostWhole) finish, kills it at
// fraction / 1000 of the last one's duration into the next, says in seen how
// far it got and reads into now what a next start finds there: the state
// after(seen.finished) or, where the kill came once the operation's change
// was complete, after(seen.started). Seeded by the caller's random, so the
// same instants come on every run; stops at the first fatal failure.
template <typename After, typename KillOnce>
void killAtRandomInstants(std::mt19937& random, int mostWhole, int rounds, std::chrono::milliseconds budget,
                          After after, KillOnce killOnce, KillFigures& figures)
{
    typedef typename std::decay<decltype(after(0))>::type State;
    std::uniform_int_distribution<int> wholeOperations(0, mostWhole);
    std::uniform_int_distribution<int> fraction(0, 1000);
    figures = KillFigures();
    const auto stop = std::chrono::steady_clock::now() + budget;
    for (; figures.kills < rounds && std::chrono::steady_clock::now() < stop; ++figures.kills) {
        const int whole = wholeOperations(random);
        KillPoint seen;
        State now{};
        killOnce(whole, fraction(random), seen, now);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(now == after(seen.finished) || now == after(seen.started))
            << "killed in operation " << seen.started << " after " << seen.finished << ": "
            << ::testing::PrintToString(now);
        figures.midOperation += seen.started != seen.finished;
        figures.afterSome += seen.finished > 0;
    }
}

}  // namespace storesteps
