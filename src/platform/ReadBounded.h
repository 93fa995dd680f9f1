// SPDX-License-Identifier: GPL-3.0-or-later
// The part of ReadSmallFile that every backend shares (see FileUtil.h). Backends: linux/, windows/.
#pragma once

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

// Reads with aRead until the end into aText, at most aLimit bytes in all. aRead(buffer, size,
// error) returns the number of bytes read, 0 at the end, or -1 after setting error to an
// errno-style number. Returns 0 or the reason (also EFBIG past the limit, ENOMEM); aText is empty
// after a failure.
template <class TRead>
int ReadBounded(TRead&& aRead, std::string& aText, std::size_t aLimit)
{
    aText.clear();
    int err = 0;
    try {
        char buffer[16384];
        for (;;) {
            const long n = aRead(buffer, sizeof buffer, err);
            if (n <= 0)
                break;
            if (static_cast<std::size_t>(n) > aLimit - aText.size()) {
                err = EFBIG;
                break;
            }
            aText.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    if (err != 0)
        aText.clear();
    return err;
}
