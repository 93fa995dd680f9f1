// SPDX-License-Identifier: GPL-3.0-or-later
// The N biggest files of a query, biggest first and files of equal size in the byte order of
// their paths, kept while a million are offered: a heap of at most N entries, so that a file
// smaller than the N-th kept one costs one comparison and its path is never built.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TSizedPath {
    std::int64_t Size = 0;
    std::string Path;
    std::int64_t Modified = 0; // last change, seconds since 1970 UTC, where the query keeps it
};

class TTopFiles {
public:
    // aLimit: how many to keep (0 keeps none; SIZE_MAX keeps every file offered).
    explicit TTopFiles(std::size_t aLimit) : FLimit(aLimit) {}

    // Offers a file of aSize bytes. aMakePath() gives its path (a std::string) and is called only
    // when the file may be kept: while fewer than the limit are, or when it is at least as big as
    // the smallest kept one (equal sizes are decided by the paths).
    template <typename TMakePath>
    void Offer(std::int64_t aSize, TMakePath&& aMakePath, std::int64_t aModified = 0)
    {
        if (FLimit == 0)
            return;
        if (FKept.size() < FLimit) {
            FKept.push_back({aSize, std::forward<TMakePath>(aMakePath)(), aModified});
            std::push_heap(FKept.begin(), FKept.end(), Before);
            return;
        }
        const TSizedPath& last = FKept.front(); // the one that would be dropped first
        if (aSize < last.Size)
            return;
        TSizedPath offered{aSize, std::forward<TMakePath>(aMakePath)(), aModified};
        if (!Before(offered, last))
            return;
        std::pop_heap(FKept.begin(), FKept.end(), Before);
        FKept.back() = std::move(offered);
        std::push_heap(FKept.begin(), FKept.end(), Before);
    }

    std::size_t Count() const { return FKept.size(); }

    // The files kept, biggest first; equal sizes in the byte order of their paths. Leaves the
    // list empty.
    std::vector<TSizedPath> Take()
    {
        std::sort_heap(FKept.begin(), FKept.end(), Before);
        std::vector<TSizedPath> kept = std::move(FKept);
        FKept.clear();
        return kept;
    }

private:
    // Whether a comes before b in the list: bigger, or as big with a path that sorts first.
    static bool Before(const TSizedPath& a, const TSizedPath& b)
    {
        return a.Size != b.Size ? a.Size > b.Size : a.Path < b.Path;
    }

    std::size_t FLimit;
    std::vector<TSizedPath> FKept; // a heap whose front is the last in the list's order
};
