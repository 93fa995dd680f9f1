// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: what it asks for, which FOLDERs the drives screen takes and which are
// named in a message, and the window it starts with.
#include "UiTestMain.h"

#include "support/DialogProbe.h"
#include "ui/app/MainForm.h"
#include "ui/app/Startup.h"
#include "ui/drives/DrivesFrame.h"
#include "ui/kit/AppDialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// QTest data columns and QFETCH need the enum registered as a Qt metatype.
Q_DECLARE_METATYPE(TCommandLine::TAction)

using testsupport::WhenDialogOpen;

namespace {

using TArgs = std::vector<std::string>;

} // namespace

// One temporary tree is built once in initTestCase and shared by the tests that check paths and
// startup screens.
class TCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // The tree holds a folder with a subfolder, an empty file.txt, and a saved scan in
    // server.json. The last test expects that scan to read back as root "/srv" on host "srv". The
    // tree also has a FIFO and a symbolic link "link" to the folder.
    void initTestCase()
    {
        QVERIFY(FTree.isValid());
        QVERIFY(QDir(FTree.path()).mkpath(QStringLiteral("folder/inner")));
        QFile file(FTree.filePath(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QFile saved(FTree.filePath(QStringLiteral("server.json")));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        QVERIFY(saved.write(R"([1,2,{"hostname":"srv"},[{"name":"/srv"},{"name":"f","asize":5}]])") > 0);
        // A FIFO exists on disk but is neither a folder nor a regular file.
        QVERIFY(::mkfifo(FTree.filePath(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600) == 0);
        QVERIFY(QFile::link(FTree.filePath(QStringLiteral("folder")), FTree.filePath(QStringLiteral("link"))));
    }

    // Help beats version, and version beats an unknown option. Options count wherever they stand.
    // After the first "--" every argument is a folder, even a later "--". Help rows carry no
    // folders, while Version and Error rows keep the folders given.
    void parsesWhatTheCommandLineAsks_data()
    {
        QTest::addColumn<TArgs>("args");
        QTest::addColumn<TCommandLine::TAction>("action");
        QTest::addColumn<TArgs>("folders");
        using A = TCommandLine::TAction;
        QTest::newRow("nothing") << TArgs{} << A::Run << TArgs{};
        QTest::newRow("folders") << TArgs{"/a", "b", "-"} << A::Run << TArgs{"/a", "b", "-"};
        QTest::newRow("help") << TArgs{"/a", "--help"} << A::Help << TArgs{};
        QTest::newRow("short help") << TArgs{"-h"} << A::Help << TArgs{};
        QTest::newRow("help wins over version") << TArgs{"--version", "--help"} << A::Help << TArgs{};
        QTest::newRow("version") << TArgs{"/a", "--version"} << A::Version << TArgs{"/a"};
        QTest::newRow("version wins over a bad option") << TArgs{"--bogus", "--version"} << A::Version << TArgs{};
        QTest::newRow("unknown option") << TArgs{"/a", "--bogus"} << A::Error << TArgs{"/a"};
        QTest::newRow("after --, options are folders")
            << TArgs{"--", "--help", "-x", "--"} << A::Run << TArgs{"--help", "-x", "--"};
    }

    void parsesWhatTheCommandLineAsks()
    {
        QFETCH(TArgs, args);
        QFETCH(TCommandLine::TAction, action);
        QFETCH(TArgs, folders);
        const TCommandLine line = ParseCommandLine(args);
        QCOMPARE(line.Action, action);
        QCOMPARE(line.Folders, folders);
        // Error must be empty exactly when the action is not Error, and when it is set it must
        // name the offending option.
        QCOMPARE(line.Error.empty(), action != TCommandLine::TAction::Error);
        if (action == TCommandLine::TAction::Error)
            QVERIFY(line.Error.find("--bogus") != std::string::npos);
    }

    // WithoutQtOptions strips Qt's own options with one or two dashes. A value-taking option
    // swallows the next argument even when it looks like an option ("-title --help"), and "=value"
    // forms go whole. Names that merely begin like a Qt option stay, "--" stops the stripping and
    // is itself kept, and a value-taking option at the very end is dropped alone.
    void qtOptionsAreTakenOutBeforeTheCheck_data()
    {
        QTest::addColumn<TArgs>("args");
        QTest::addColumn<TArgs>("rest");
        QTest::newRow("option with its value") << TArgs{"-platform", "offscreen", "/a"} << TArgs{"/a"};
        QTest::newRow("two dashes") << TArgs{"--style", "fusion", "--bogus"} << TArgs{"--bogus"};
        QTest::newRow("joined value") << TArgs{"-style=fusion", "-qmljsdebugger=port:1"} << TArgs{};
        QTest::newRow("flags") << TArgs{"-reverse", "--nograb", "/a"} << TArgs{"/a"};
        QTest::newRow("a value that looks like an option") << TArgs{"-title", "--help"} << TArgs{};
        QTest::newRow("not Qt's") << TArgs{"-platformx", "-stylesheets", "-"}
                                  << TArgs{"-platformx", "-stylesheets", "-"};
        QTest::newRow("after --, everything is ours") << TArgs{"--", "-reverse"} << TArgs{"--", "-reverse"};
        QTest::newRow("value missing at the end") << TArgs{"/a", "-platform"} << TArgs{"/a"};
    }

    void qtOptionsAreTakenOutBeforeTheCheck()
    {
        QFETCH(TArgs, args);
        QFETCH(TArgs, rest);
        QCOMPARE(WithoutQtOptions(args), rest);
    }

    // Started where there is no display at all, the program still answers its command line.
    void answersTheCommandLineWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named"); // in stdout for 0, in stderr otherwise
        // An unknown option exits with 2 and names the option in quotes on stderr, even among Qt
        // options and folders. Help and version exit with 0 and print to stdout.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QStringLiteral("'--bogus'");
        QTest::newRow("unknown option beside Qt's")
            << QStringList{"-style", "fusion", "/tmp", "-x"} << 2 << QStringLiteral("'-x'");
        QTest::newRow("help") << QStringList{"--help"} << 0 << QStringLiteral("Usage: quarvel");
        QTest::newRow("version") << QStringList{"-reverse", "--version"} << 0 << QStringLiteral("quarvel ");
    }

    void answersTheCommandLineWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, named);
        // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, the child sees no display.
        // The row passes only if the child exits normally with the expected code within 60
        // seconds.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUARVEL_BIN_DIR "/quarvel"), args);
        QVERIFY(program.waitForFinished(60000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // On failure, stderr is shown as the message.
        QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
        QVERIFY2((exitCode == 0 ? out : err).contains(named), qPrintable(out + err));
    }

    void helpAndVersionText()
    {
        // rfind(..., 0) == 0 is a starts-with test on the usage line.
        QVERIFY(CommandLineHelp().rfind("Usage: quarvel [FOLDER|FILE...]\n", 0) == 0);
        QCOMPARE(QString::fromStdString(CommandLineVersion()), QStringLiteral("quarvel " QUARVEL_VERSION "\n"));
    }

    // chdir makes the relative entries resolve from the tree. Entries that resolve to the same
    // folder or file are kept once, in their first spelling; the link resolves to "folder" and so
    // adds nothing. The empty path is dropped without a problem, and each remaining bad path adds
    // one problem line.
    void sortsFoldersAndSavedScansFromPathsThatCannotBeOpened()
    {
        const std::string root = FTree.path().toStdString();
        QVERIFY(::chdir(root.c_str()) == 0);
        // A 300-character name is expected to fail with ENAMETOOLONG, which counts as "cannot be
        // examined" rather than as missing.
        const std::string tooLong = root + "/" + std::string(300, 'n');
        const TStartupFolders result = CheckStartupFolders({
            root + "/folder",
            "folder/inner",             // relative: from the current folder
            root + "/folder/../folder", // the same folder again, spelt otherwise
            root + "/missing", root + "/file.txt",
            "file.txt",     // the same file again
            root + "/pipe", // neither a folder nor a file
            root + "/link", // a link stands for its folder
            "",             // no path at all
            tooLong,        // cannot be examined: not called missing
        });
        QCOMPARE(result.Folders, (TArgs{root + "/folder", root + "/folder/inner"}));
        QCOMPARE(result.SavedScans, (TArgs{root + "/file.txt"}));
        QCOMPARE(result.Problems,
                 (TArgs{root + "/missing does not exist.", root + "/pipe is not a folder.",
                        tooLong + " cannot be examined: " + std::strerror(ENAMETOOLONG)}));
    }

    // The window starts on the welcome step. The startup list mixes a missing path, a folder, the
    // FIFO and the saved scan. The dialog that names the failures is read and dismissed by the
    // callback.
    void startsOnTheDrivesScreenAndNamesWhatCannotBeOpened()
    {
        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.CurrentStep(), TCurrentStep::csWelcome);

        QString shown;
        WhenDialogOpen([&](TAppDialog* aDialog) {
            shown = aDialog->txtBody()->text();
            aDialog->Buttons().front()->click();
        });
        const std::string missing = FTree.filePath(QStringLiteral("missing")).toStdString();
        const std::string file = FTree.filePath(QStringLiteral("pipe")).toStdString();
        const std::string saved = FTree.filePath(QStringLiteral("server.json")).toStdString();
        OpenStartupFolders(main, CheckStartupFolders({missing, FTree.filePath("folder").toStdString(), file, saved}));
        QCOMPARE(main.CurrentStep(), TCurrentStep::csDrives);
        QVERIFY(main.CurrentScreen()->isVisible());
        // The folder is in the list, and its scan started (it may have finished already).
        auto* drives = qobject_cast<TfrDrivesFrame*>(main.CurrentScreen());
        QVERIFY(drives != nullptr);
        const std::string folder = FTree.filePath("folder").toStdString();
        // Entries are searched by path; if the path appears more than once, the last match is
        // kept.
        int found = -1;
        for (int i = 0; i < drives->EntryCount(); ++i)
            if (drives->EntryInfo(i).Path == folder)
                found = i;
        QVERIFY(found >= 0);
        QVERIFY(drives->EntryInfo(found).Scanner != nullptr);
        // The saved scan is opened as an entry of its own.
        const int last = drives->EntryCount() - 1;
        QCOMPARE(drives->EntryInfo(last).SavedFrom, saved);
        QTRY_COMPARE(drives->EntryInfo(last).Path, std::string("/srv"));
        QCOMPARE(drives->EntryInfo(last).SavedOn, std::string("srv"));
        QVERIFY2(shown.contains(QString::fromStdString(missing)), qPrintable(shown));
        QVERIFY2(shown.contains(QString::fromStdString(file)), qPrintable(shown));
    }

    // An empty list leaves the welcome step; the window is never even shown.
    void noFoldersKeepsTheWelcomeScreen()
    {
        TfmMain main;
        OpenStartupFolders(main, CheckStartupFolders({}));
        QCOMPARE(main.CurrentStep(), TCurrentStep::csWelcome);
    }

private:
    // The tree lives as long as the test object and is removed with it.
    QTemporaryDir FTree;
};

QUARVEL_UI_TEST_MAIN(TCommandLineTest)
#include "CommandLineTest.moc"
