// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/FormatSize.h"

#include <gtest/gtest.h>

#include <limits>

// Checks FormatSize against a table of rows, each holding a byte count, the decimal separator and
// the text expected, with one parameterized test per row. A second test checks
// formatsize_detail::RoundedHundredths for the MiB, GiB and TiB units. Its inputs include zero,
// each unit's half-hundredth and boundary, and values near the top of the unsigned range, and its
// result must equal (bytes * 100 + unit / 2) / unit computed in a 128-bit integer. A third test
// checks that FormatSignedSize adds a plus or a Unicode minus sign before FormatSize of the
// magnitude, and no sign for zero.
struct TSizeCase {
    std::int64_t Bytes;
    // The decimal separator: the same 1572864 bytes print as "1.5 MB" with "." and as "1,5 MB"
    // with ",".
    const char* Sep;
    const char* Expected;
};

class FormatSizeTable : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(FormatSizeTable, WritesUnitGroupsAndDecimals)
{
    const auto& c = GetParam();
    EXPECT_EQ(FormatSize(c.Bytes, c.Sep), c.Expected);
}

// Hundredths round half up: 1048576 + 5243 bytes gives (1053819 * 100 + 524288) / 1048576 = 101,
// shown as 1.01 MB, while 5242 bytes gives 100, shown as 1 MB; whole digits are grouped by three
// with a blank, as in 1 023.
INSTANTIATE_TEST_SUITE_P(
    Units, FormatSizeTable,
    ::testing::Values(TSizeCase{0, ".", "0 B"}, TSizeCase{1, ".", "1 B"}, TSizeCase{1023, ".", "1 023 B"},
                      TSizeCase{57, ".", "57 B"}, // two leading digits: no group blank inside
                      TSizeCase{99 * 1024, ".", "99 KB"}, TSizeCase{61992842194, ".", "57.74 GB"},
                      TSizeCase{12345678, ".", "11.77 MB"}, TSizeCase{1024, ".", "1 KB"},
                      TSizeCase{2047, ".", "1 KB"}, // kilobytes are truncated
                      TSizeCase{1048575, ".", "1 023 KB"}, TSizeCase{1048576, ".", "1 MB"},
                      TSizeCase{1572864, ".", "1.5 MB"}, TSizeCase{1572864, ",", "1,5 MB"},
                      TSizeCase{1073741823, ".", "1 024 MB"}, // unit chosen before rounding
                      TSizeCase{1073741824, ".", "1 GB"}, TSizeCase{500107862016, ".", "465.76 GB"},
                      TSizeCase{1099511627776, ".", "1 TB"}, TSizeCase{1649267441664, ".", "1.5 TB"},
                      TSizeCase{1130000000000000, ".", "1 027.73 TB"}, TSizeCase{INT64_MAX, ".", "8 388 608 TB"},
                      TSizeCase{1048576 + 5243, ".", "1.01 MB"}, // 1.0050001 rounds up
                      TSizeCase{1048576 + 5242, ".", "1 MB"},    // 1.0049992 rounds down, zeros dropped
                      TSizeCase{-1024, ".", "-1 KB"},
                      TSizeCase{INT64_MIN, ".", "-8 388 608 TB"},                // the largest magnitude
                      TSizeCase{INT64_MAX - (1LL << 39), ".", "8 388 607.5 TB"}, // the largest with decimals
                      TSizeCase{(1LL << 40) - 1, ".", "1 024 GB"}));

// The rounding without a 128-bit product, against one where the compiler has it: the limits of
// the input and every unit's boundaries and halves.
TEST(FormatSize, HundredthsMatchTheWideProduct)
{
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 u128;
    for (const std::uint64_t unit : {std::uint64_t{1} << 20, std::uint64_t{1} << 30, std::uint64_t{1} << 40}) {
        const std::uint64_t inputs[] = {0,
                                        1,
                                        unit / 200,
                                        unit / 200 + 1,
                                        unit - 1,
                                        unit,
                                        unit + unit / 200,
                                        (unit << 10) - 1,
                                        std::uint64_t{INT64_MAX},
                                        std::uint64_t{INT64_MAX} + 1,
                                        UINT64_MAX,
                                        UINT64_MAX - unit / 2,
                                        UINT64_MAX / 100 * 3};
        for (const std::uint64_t bytes : inputs) {
            // bytes * 100 passes 2^64 once bytes is above about UINT64_MAX / 100, which the last
            // inputs reach; a 128-bit product cannot overflow there, and adding unit / 2 before
            // dividing rounds half up.
            const auto wide = static_cast<std::uint64_t>((static_cast<u128>(bytes) * 100 + unit / 2) / unit);
            EXPECT_EQ(formatsize_detail::RoundedHundredths(bytes, unit), wide) << bytes << " / " << unit;
        }
    }
#else
    GTEST_SKIP() << "no 128-bit integer on this compiler";
#endif
}

TEST(FormatSize, SignedSizesCarryTheirSign)
{
    EXPECT_EQ(FormatSignedSize(0), FormatSize(0));
    EXPECT_EQ(FormatSignedSize(1536 * 1024), "+" + FormatSize(1536 * 1024));
    EXPECT_EQ(FormatSignedSize(-1536 * 1024), "\u2212" + FormatSize(1536 * 1024));
    // The most negative change is shown as the largest size rather than overflowing.
    EXPECT_EQ(FormatSignedSize(std::numeric_limits<std::int64_t>::min()),
              "\u2212" + FormatSize(std::numeric_limits<std::int64_t>::max()));
}
