// SPDX-License-Identifier: GPL-3.0-or-later
// The UI side of the log: the flush timer and Qt's messages forwarded into the log.
#include "ui/kit/LogFlushTimer.h"
#include "support/FileSizeLimit.h"

#include "engine/core/AppLog.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// Each slot writes to a log in its own temporary folder, on a clock that only the test moves.
class TLogFlushTimerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot. The Now hook makes the log read FClock, so time passes only
    // when the test advances it.
    void init()
    {
        QVERIFY(FDir.isValid());
        // Starting from real time keeps DayFile's date in step with the file the log opens.
        FClock = std::chrono::system_clock::now();
        TAppLogHooks hooks;
        hooks.Now = [this] { return FClock; };
        // Makes the deliberate write failure below silent.
        hooks.ReportFailure = [](const std::string&) {};
        AppLog().SetHooks(hooks);
        AppLog().Initialize("Quarvel", "qrv", FDir.path().toStdString(), 7, TLogLevel::All);
    }
    // The Now hook captures this. Clearing the hooks keeps later logging off this object's clock.
    void cleanup() { AppLog().SetHooks({}); }

    void tickCommitsAndKeepsRunningAfterAFailure()
    {
        TLogFlushTimer timer;
        // The timer runs from construction and fires every 1000 ms.
        QVERIFY(timer.Timer().isActive());
        QCOMPARE(timer.Timer().interval(), 1000);

        AppLog().WriteLog("first", TLogLevel::Errors);     // opens the file
        AppLog().WriteLog("goes through", TLogLevel::All); // the first time check says yes
        AppLog().WriteLog("waits for the tick", TLogLevel::All);
        // The third line is still buffered, waiting for a tick.
        QVERIFY(AppLog().BufferedBytes() > 0);

        // The file cannot grow: the tick's commit fails, and the timer runs on.
        {
            // The limit equals the file's present size, so no byte can be appended while it lives.
            // The inner braces lift it before the later ticks.
            const TFileSizeLimit limit(static_cast<rlim_t>(QFileInfo(DayFile()).size()));
            // One millisecond must pass, or the tick would not try to commit at all.
            FClock += std::chrono::milliseconds(1);
            timer.Tick();
        }
        QVERIFY(timer.Timer().isActive());
        QVERIFY(AppLog().BufferedBytes() > 0);

        timer.Tick(); // same millisecond: nothing yet
        QVERIFY(AppLog().BufferedBytes() > 0);
        FClock += std::chrono::milliseconds(1);
        timer.Tick(); // the log backs off after a failure instead of trying at every tick
        QVERIFY(AppLog().BufferedBytes() > 0);
        // A full second later the back-off is over, and the buffered lines are written.
        FClock += std::chrono::seconds(1);
        timer.Tick();
        QCOMPARE(AppLog().BufferedBytes(), std::size_t{0});
        // Entries end with CRLF. A line logged at level All is tagged [Info].
        QVERIFY(ReadLog().endsWith("[Info]: waits for the tick\r\n"));
        QVERIFY(timer.Timer().isActive());
    }

    // Messages are forwarded only while the forwarder exists. Debug and info are dropped; warnings
    // appear as [Warning] and critical messages as [Error].
    void qtMessagesReachTheLog()
    {
        {
            TQtLogForwarder forwarder;
            qDebug("a debug message");
            qInfo("an info message");
            qWarning("a warning");
            qCritical("a critical message");
        }
        qWarning("after the forwarder");
        const QString log = ReadLog();
        QVERIFY2(log.contains("[Warning]: a warning\r\n"), qPrintable(log));
        QVERIFY2(log.contains("[Error]: a critical message\r\n"), qPrintable(log));
        QVERIFY(!log.contains("debug message"));
        QVERIFY(!log.contains("info message"));
        QVERIFY(!log.contains("after the forwarder"));
    }

private:
    // The name is "qrv" plus the local date of the test clock in yyyy-MM-dd, plus ".log".
    QString DayFile() const
    {
        const std::time_t t = std::chrono::system_clock::to_time_t(FClock);
        return FDir.path() + "/qrv" + QDateTime::fromSecsSinceEpoch(t).date().toString("yyyy-MM-dd") + ".log";
    }
    QString ReadLog() const
    {
        QFile f(DayFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Drops the two-byte byte-order mark and reads the rest as UTF-16 in host byte order. With
        // an odd byte count, the division drops the last byte.
        const QByteArray b = f.readAll().mid(2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
    }

    // One folder serves every slot of this object, and each slot writes into it.
    QTemporaryDir FDir;
    std::chrono::system_clock::time_point FClock;
};

// Runs with a QCoreApplication, since no widget is created.
QTEST_GUILESS_MAIN(TLogFlushTimerTest)
#include "LogFlushTimerTest.moc"
