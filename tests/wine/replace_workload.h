// The store operations that the file replace tests run in a separate
// process and kill there, with the state they leave: shared by the worker
// program and the tests that check it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "store/entry_list.h"
#include "store/settings.h"
#include "tests/common/store_steps.h"

namespace workload {

// Shared with the worker: the operation it has begun and the last one it
// finished, and how long that one took.
struct Progress {
    volatile LONG started;
    volatile LONG finished;
    volatile LONG lastMicroseconds;
};

// Operation k: odd k save "textur" = k; the list gains the pairs of k = 2
// and 4 (mod 6) and loses that of k - 4 at k = 0 (mod 6), so it grows.
inline void operation(int k)
{
    if (k % 2)
        saveSetting("textur", k);
    else if (k % 6 == 0)
        removeEntries(k - 4);
    else
        appendEntry(k, storesteps::target(k));
}

inline int textureAfter(int n)
{
    return n <= 0 ? 0 : (n % 2 ? n : n - 1);
}

inline std::vector<std::string> entriesAfter(int n)
{
    std::vector<std::string> lines;
    for (int k = 2; k <= n; k += 2) {
        if (k % 6 != 0)
            storesteps::addPair(lines, k);
        else
            storesteps::removePair(lines, k - 4);
    }
    return lines;
}

}  // namespace workload
