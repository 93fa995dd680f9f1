// SPDX-License-Identifier: GPL-3.0-or-later
// Included by a test program that deletes or moves files: the whole program runs under an alarm,
// so a deleter that wandered off fails the test rather than going on.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

namespace testsupport {

class TAlarmEnvironment : public ::testing::Environment {
public:
    static constexpr unsigned kSeconds = 120;
    void SetUp() override { ::alarm(kSeconds); }
};

// Armed once per program, whichever of its files include this.
inline const auto* const kAlarm = ::testing::AddGlobalTestEnvironment(new TAlarmEnvironment);

} // namespace testsupport
