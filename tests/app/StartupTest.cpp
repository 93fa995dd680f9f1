// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the whole start-up and shutdown as the program does, with a temporary configuration folder.
#include "ui/app/Startup.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"

#include "engine/core/AppLog.h"
#include "ui/app/MainForm.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// What the test does once the program's event loop runs: close the main window (after a Qt
// warning that the log should pick up), or dismiss the error box and remember its text.
struct TDriver {
    bool WarnBeforeClosing = false;
    bool MainWindowSeen = false;
    QString ErrorText;
};
TDriver gDriver;

void DriveTheProgram()
{
    // Runs while the QApplication is being built; the timer starts with its event loop.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            gDriver.ErrorText = box->text();
            box->accept();
            timer->stop();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfmMain*>(w) && w->isVisible()) {
                gDriver.MainWindowSeen = true;
                if (gDriver.WarnBeforeClosing)
                    qWarning("test warning while running");
                w->close();
                timer->stop();
                return;
            }
        }
    });
    timer->start();
}

// The day's log as text (UTF-16 LE after the byte-order mark).
QString ReadDayLog(const QString& aConfigHome)
{
    QFile f(aConfigHome + "/Quarvel/Logs/qrv" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("(no byte-order mark)");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

} // namespace

class TStartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        qputenv("HOME", FHome.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", FHome.path().toUtf8());
        qAddPreRoutine(DriveTheProgram);
    }

    void runFramesTheRunInTheLog()
    {
        QTemporaryDir config;
        const testsupport::TScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
        gDriver = {};
        gDriver.WarnBeforeClosing = true;
        char name[] = "quarvel";
        char* argv[] = {name, nullptr};

        QCOMPARE(RunQuarvel(1, argv), 0);
        QVERIFY(gDriver.MainWindowSeen);
        QVERIFY(gDriver.ErrorText.isEmpty());
        QVERIFY(QFileInfo(config.path() + "/Quarvel/Logs").isDir());
        QVERIFY(!QFile::exists(config.path() + "/Quarvel/Quarvel.appsettings"));

        const QString log = ReadDayLog(config.path());
        const qsizetype startup = log.indexOf("[Info]: Application startup\r\n");
        const qsizetype warning = log.indexOf("[Warning]: test warning while running\r\n");
        const qsizetype shutdown = log.indexOf("[Info]: Application shutdown\r\n");
        QVERIFY2(startup >= 0 && warning > startup && shutdown > warning, qPrintable(log));
        QVERIFY2(log.endsWith("[Info]: Application shutdown\r\n"), qPrintable(log));

        // A second run appends to the same file after a blank line.
        gDriver = {};
        QCOMPARE(RunQuarvel(1, argv), 0);
        const QString again = ReadDayLog(config.path());
        QVERIFY2(again.startsWith(log + "\r\n"), qPrintable(again));
        QVERIFY(again.indexOf("[Info]: Application startup", log.size()) > 0);
        QVERIFY(again.endsWith("[Info]: Application shutdown\r\n"));
    }

    // With the clock standing still, the time check never lets an information entry through after
    // the first one: the shutdown entry must still reach the file.
    void shutdownEntryIsCommittedWhateverTheClock()
    {
        QTemporaryDir config;
        const testsupport::TScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
        gDriver = {};
        char name[] = "quarvel";
        char* argv[] = {name, nullptr};
        const auto frozen = std::chrono::system_clock::now();
        TAppLogHooks hooks;
        hooks.Now = [frozen] { return frozen; };
        AppLog().SetHooks(hooks);
        const int rc = RunQuarvel(1, argv);
        AppLog().SetHooks({});

        QCOMPARE(rc, 0);
        const QString log = ReadDayLog(config.path());
        QVERIFY2(log.contains("[Info]: Application startup\r\n"), qPrintable(log));
        QVERIFY2(log.endsWith("[Info]: Application shutdown\r\n"), qPrintable(log));
    }

    // A disk-space tool is often opened on a full disk: a log that cannot be written changes
    // nothing about the run. The program starts, shows its window and ends normally, says once on
    // stderr why it could not log, and leaves no empty log file behind.
    void unwritableLogDoesNotStopTheProgram()
    {
        QTemporaryDir config;
        const testsupport::TScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
        gDriver = {};
        char name[] = "quarvel";
        char* argv[] = {name, nullptr};

        int rc = -1;
        {
            const TFileSizeLimit limit(2); // the byte-order mark fits, no entry does
            rc = RunQuarvel(1, argv);
        }

        QCOMPARE(rc, 0);
        QVERIFY(gDriver.MainWindowSeen);
        QVERIFY2(gDriver.ErrorText.isEmpty(), qPrintable(gDriver.ErrorText));
        QVERIFY(QDir(config.path() + "/Quarvel/Logs").entryList(QDir::Files).isEmpty());
        QVERIFY(!AppLog().FailureText().empty());
    }

private:
    QTemporaryDir FHome;
};

QTEST_APPLESS_MAIN(TStartupTest)
#include "StartupTest.moc"
