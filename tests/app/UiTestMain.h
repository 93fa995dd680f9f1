// SPDX-License-Identifier: GPL-3.0-or-later
// main() for the window's QtTests: the user's files (settings, log) go to a fresh temporary home.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into one fresh temporary directory before the
// QApplication and the test object are built, so anything they read while being constructed
// already sees the temporary paths. Because home is declared first, it is destroyed last, after
// the test and the application, and QTemporaryDir then removes it with every settings and log file
// the tests wrote. The exit code is whatever QTest::qExec returns.
#define QUARVEL_UI_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QTemporaryDir home;                                                                                            \
        qputenv("HOME", home.path().toUtf8());                                                                         \
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());                               \
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());                            \
        QApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
