// SPDX-License-Identifier: GPL-3.0-or-later
// The default folders screen on a temporary home folder: the sorted list, the empty list, the
// widths of the texts, moving a folder with and without its contents (a clash reported and
// nothing lost), the busy row while a move runs, closing during a move, a cancelled picker, the
// real picker's extra controls, and the way back.
#include "ui/folders/DefaultFoldersFrame.h"
#include "engine/core/AppMessages.h"
#include "engine/core/ThreadAffinity.h"
#include "engine/core/TranslationSupport.h"
#include "engine/scan/FormatSize.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/folders/KnownFolderPicker.h"
#include "ui/kit/CrumbCallout.h"

#include "app/UiTestMain.h"
#include "support/MessageRecorder.h"
#include "support/ThreadAsleep.h"
#include "ui/app/MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

// Every path the tests build starts from HOME, read at each call, so user-dirs.dirs and the
// folders land in the folder that init() empties before each test.
std::string Home() { return qEnvironmentVariable("HOME").toStdString(); }

void WriteFile(const std::string& aPath, const QByteArray& aText)
{
    // The parent folders are made first, so a nested file such as Home() + "/Docs/sub/b.txt" is
    // written in one call. A failed QVERIFY here returns from this helper only; the failure is
    // still recorded against the running test.
    QDir().mkpath(QFileInfo(Q(aPath)).path());
    QFile f(Q(aPath));
    // Truncate, so that a file written twice holds only the newer text.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aText);
}

QByteArray ReadFile(const std::string& aPath)
{
    QFile f(Q(aPath));
    // A missing file reads as "<missing>" rather than as an empty array, so a comparison tells an
    // absent file from an empty one and shows which it was.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The file the screen's default sources read the folder list from, one line per folder such as
// XDG_MUSIC_DIR="$HOME/Music".
std::string UserDirs() { return Home() + "/.config/user-dirs.dirs"; }

// A row's data for the tests that replace the folder list. The GUID defaults to "X", so only tests
// that look rows up by GUID must pass distinct ones.
TKnownFolderInfo Folder(const std::string& aName, const std::string& aPath, const std::string& aGuid = "X")
{
    TKnownFolderInfo f;
    f.DisplayName = aName;
    f.CurrentPath = aPath;
    f.GUID = aGuid;
    return f;
}

// A relocation result with only its outcome set and every other field left at its default, for the
// fake moves.
TRelocateResult Outcome(TRelocateOutcome aOutcome)
{
    TRelocateResult r;
    r.Outcome = aOutcome;
    return r;
}

// Where a test's move waits until the test lets it go on. It never waits past the deadline, so a
// test that fails before opening it does not leave the move hanging.
class TGate {
public:
    // The flag is set under the mutex and the waiters are woken after it is released; a waiter
    // that has just checked the flag cannot miss the change.
    void Open()
    {
        {
            const std::lock_guard lock(FMutex);
            FOpen = true;
        }
        FOpened.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(FMutex);
        // The predicate covers spurious wake-ups and an Open that came before this Wait. After 20
        // seconds it returns anyway and nothing tells the caller, so the move goes on as if the
        // gate had opened.
        FOpened.wait_for(lock, std::chrono::seconds(20), [this] { return FOpen; });
    }

private:
    // Guards FOpen, which the test thread writes and the move's thread reads.
    std::mutex FMutex;
    std::condition_variable FOpened;
    bool FOpen = false;
};

} // namespace

// The private slots run as QtTest cases in their order of declaration, each after init(). The
// members below carry the test picker's answers and what the screen asked of it from one slot to
// the next.
class TDefaultFoldersFrameTest : public QObject {
    Q_OBJECT

private:
    // What the test's picker answers, and what it was asked.
    bool FConfirm = true;
    // The folder the test picker hands back when it confirms.
    std::string FAnswerFolder;
    // The option the test picker writes back; 0 leaves the offered option as it was.
    int FAnswerOption = kfoKeepContents;
    int FPickCalls = 0;
    // -1 until the picker is asked, so a test can tell "never offered" from any real option.
    int FOfferedOption = -1;
    std::string FOfferedName;
    // Counts calls to the passed-through Relocate; a cancelled pick must leave it at 0.
    int FRelocateCalls = 0;
    // Messages the screen would show, in order, kept instead of opening a dialog.
    std::vector<std::pair<TMsgDlgType, std::string>> FMessages;

    // The screen's sources with the picker, move and message box replaced by the test's own.
    // Folders is left as it is, so a screen built from these lists what user-dirs.dirs names.
    TDefaultFoldersSources Sources()
    {
        TDefaultFoldersSources s;
        s.Row.PickFolder = [this](QWidget*, const std::string& aName, int& aOption, std::string& aFolder) {
            ++FPickCalls;
            FOfferedName = aName;
            FOfferedOption = aOption;
            if (!FConfirm)
                return false;
            if (FAnswerOption != 0) // 0: confirm what was offered
                aOption = FAnswerOption;
            aFolder = FAnswerFolder;
            return true;
        };
        // Passes the move through to the real RelocateKnownFolder, so the files and user-dirs.dirs
        // really change on the temporary home.
        s.Row.Relocate = [this](const std::string& aGuid, bool aMoveContents, const std::string& aNewPath,
                                const TMoveProgress& aProgress) {
            ++FRelocateCalls; // read on the UI thread only after the move's hand-over
            return RelocateKnownFolder(aGuid, aMoveContents, aNewPath, aProgress);
        };
        // Records instead of showing a modal box, so a test never blocks on a dialog.
        // outcomeInTheProgramsMessageBox sets it to nullptr to get the program's own dialog.
        s.Row.ShowMessage = [this](TMsgDlgType aType, const std::string& aText) {
            FMessages.emplace_back(aType, aText);
        };
        return s;
    }

    // The first row whose GUID matches, or nullptr. For folders read from user-dirs.dirs the tests
    // look up the word between "XDG_" and "_DIR", such as "MUSIC".
    static TfrKnownFolderFrame* RowOf(const TfrDefaultFoldersFrame& aScreen, const std::string& aGuid)
    {
        for (TfrKnownFolderFrame* row : aScreen.Frames())
            if (row->FolderInfo().GUID == aGuid)
                return row;
        return nullptr;
    }

private slots:
    // Resets the picker's answers and counters, then empties the home folder, hidden entries
    // included, so no user-dirs.dirs or folder from an earlier test is left. Each removal is
    // checked, so a home that cannot be cleared fails at once.
    void init()
    {
        FConfirm = true;
        FAnswerFolder.clear();
        FAnswerOption = kfoKeepContents;
        FPickCalls = FRelocateCalls = 0;
        FOfferedOption = -1;
        FOfferedName.clear();
        FMessages.clear();
        QDir home(Q(Home()));
        for (const QString& entry : home.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QVERIFY(QFileInfo(home.filePath(entry)).isDir() ? QDir(home.filePath(entry)).removeRecursively()
                                                            : QFile::remove(home.filePath(entry)));
        // Translations come from the source tree; the macro is a string literal joined to the path
        // at compile time.
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        LanguageController().SetCurrentLanguage("en");
    }

    void listsTheUserFoldersSorted()
    {
        // Only Documents exists on disk, yet all four lines become rows: a row does not need its
        // folder to exist. "$HOME" is expanded, while "/srv/music" is shown as written.
        QDir().mkpath(Q(Home() + "/Documents"));
        WriteFile(UserDirs(),
                  "XDG_VIDEOS_DIR=\"$HOME/Videos\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"/srv/music\"\n");
        TfrDefaultFoldersFrame screen(nullptr, Sources());
        screen.resize(790, 488);
        QStringList names, paths, objects;
        for (TfrKnownFolderFrame* row : screen.Frames()) {
            names << row->txtDisplayName()->text();
            paths << row->txtCurrent()->toolTip();
            objects << row->objectName();
            QVERIFY(!row->FolderImage()->pixmap().isNull());
        }
        // The file lists Videos first; the rows follow the names, not the file's order.
        QCOMPARE(names, (QStringList{"Desktop", "Documents", "Music", "Videos"}));
        QCOMPARE(paths,
                 (QStringList{Q(Home() + "/Desktop"), Q(Home() + "/Documents"), "/srv/music", Q(Home() + "/Videos")}));
        // Object names are numbered from 1 in the sorted order.
        QCOMPARE(objects, (QStringList{"F1", "F2", "F3", "F4"}));
        QCOMPARE(screen.KnownFolders().size(), std::size_t{4});

        // Equal names go by path; the order is by character code, so capitals come first; a row
        // without a name shows the last part of its path (and sorts by its empty name).
        TDefaultFoldersSources s = Sources();
        // Replacing Folders bypasses user-dirs.dirs, so the sort rules can be tried on arbitrary
        // names and paths.
        s.Folders = [] {
            return std::vector<TKnownFolderInfo>{Folder("b", "/z"), Folder("a", "/2"), Folder("B", "/y"),
                                                 Folder("a", "/1"), Folder("", "/data/Stuff/")};
        };
        TfrDefaultFoldersFrame fake(nullptr, s);
        names.clear();
        paths.clear();
        for (TfrKnownFolderFrame* row : fake.Frames()) {
            names << row->txtDisplayName()->text();
            paths << Q(row->FolderInfo().CurrentPath);
        }
        // By character code: "" for the unnamed row, then "B" (0x42), then "a" (0x61) twice, taken
        // by path "/1" before "/2", then "b". "Stuff" is the last part of "/data/Stuff/", with the
        // trailing slash passed over.
        QCOMPARE(names, (QStringList{"Stuff", "B", "a", "a", "b"}));
        QCOMPARE(paths, (QStringList{"/data/Stuff/", "/y", "/1", "/2", "/z"}));
    }

    void emptyListAndTexts()
    {
        TfrDefaultFoldersFrame screen(nullptr, Sources()); // no user-dirs.dirs at all
        screen.resize(790, 488);
        QVERIFY(screen.Frames().empty());
        QVERIFY(screen.KnownFolders().empty());
        QVERIFY(screen.vsbFolders()->widget()->findChildren<TfrKnownFolderFrame*>().isEmpty());
        QCOMPARE(screen.crDisksAndFolders()->Text(), QStringLiteral("Disks and Folders"));
        QCOMPARE(screen.lbRootPath()->Text(), QStringLiteral("Manage Default Folders"));
        QCOMPARE(screen.txtGoBack()->text(), QStringLiteral("Go Back"));
        const QFontMetrics crumb(screen.crDisksAndFolders()->font());
        // The crumb is its text's advance plus 40 pixels; the back button is its caption's advance
        // plus 30.
        QCOMPARE(screen.crDisksAndFolders()->width(), crumb.horizontalAdvance("Disks and Folders") + 40);
        QCOMPARE(screen.btnGoBack()->width(),
                 QFontMetrics(screen.txtGoBack()->font()).horizontalAdvance("Go Back") + 30);
        // With no rows the minimum is 790 by 520, taller than the 488 the screen was resized to.
        QCOMPARE(screen.GetMinSize().X, 790);
        QCOMPARE(screen.GetMinSize().Y, 520);
    }

    void widthsFollowTheLanguage()
    {
        WriteFile(UserDirs(), "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        // German is set before the screen is built, and the guard brings English back on every
        // exit, early failures included, so later tests start in English.
        LanguageController().SetCurrentLanguage("de");
        auto english = qScopeGuard([] { LanguageController().SetCurrentLanguage("en"); });
        TfrDefaultFoldersFrame screen(nullptr, Sources());
        screen.resize(790, 488);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.UpdateTranslation();
        QCOMPARE(screen.txtGoBack()->text(), QStringLiteral("Zurück"));
        QCOMPARE(screen.crDisksAndFolders()->Text(), QStringLiteral("Laufwerke und Ordner"));
        QCOMPARE(screen.Frames().size(), std::size_t{2});
        QCOMPARE(screen.Frames()[0]->txtDisplayName()->text(), QStringLiteral("Bilder")); // the German names sort
        const QFontMetrics labels(screen.Frames()[0]->txtFolderName()->font());
        // Both labels share one width: the wider of the two German texts plus 10, so the name and
        // location columns start at the same x in every row.
        const int w =
            std::max(labels.horizontalAdvance("Ordnername:"), labels.horizontalAdvance("Aktueller Speicherort:")) + 10;
        for (TfrKnownFolderFrame* row : screen.Frames()) {
            QCOMPARE(row->txtFolderName()->text(), QStringLiteral("Ordnername:"));
            QCOMPARE(row->txtCurrentLocation()->text(), QStringLiteral("Aktueller Speicherort:"));
            QCOMPARE(row->txtFolderName()->width(), w);
            QCOMPARE(row->txtCurrentLocation()->width(), w);
            QCOMPARE(row->txtDisplayName()->x(), row->txtFolderName()->x() + w);
            QCOMPARE(row->txtCurrent()->x(), row->txtCurrentLocation()->x() + w);
            QCOMPARE(row->btntext()->text(), QStringLiteral("Ändern"));
            const int bw = QFontMetrics(row->btntext()->font()).horizontalAdvance("Ändern") + 30;
            QCOMPARE(row->btnChange()->width(), bw);
            // The button sits 20 pixels in from the row's right edge, and both text fields end 20
            // pixels before it.
            QCOMPARE(row->btnChange()->x(), row->width() - bw - 20);
            QCOMPARE(row->txtCurrent()->x() + row->txtCurrent()->width(), row->btnChange()->x() - 20);
            QCOMPARE(row->txtDisplayName()->x() + row->txtDisplayName()->width(), row->btnChange()->x() - 20);
        }
    }

    void movesWithoutContents()
    {
        // The comment line must survive the rewrite: only the path after "$HOME" changes.
        WriteFile(UserDirs(), "# mine\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
        WriteFile(Home() + "/Music/song.ogg", "la la");
        TfrDefaultFoldersFrame screen(nullptr, Sources());
        screen.resize(790, 488);
        TfrKnownFolderFrame* row = RowOf(screen, "MUSIC");
        QVERIFY(row);
        // 0, not kfoKeepContents, before any choice has been made on the row.
        QCOMPARE(row->SelectedOption(), 0);
        FAnswerFolder = Home() + "/New/Music";
        // The click runs the picker at once; the move ends later, which is why the checks below
        // wait with QTRY_VERIFY.
        row->btnChangeClick();
        QCOMPARE(FOfferedName, std::string("Music"));
        QCOMPARE(FOfferedOption, kfoKeepContents); // "keep" before any choice
        QTRY_VERIFY(!row->IsMoving());
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(FMessages[0].first, TMsgDlgType::mtInformation);
        QCOMPARE(FMessages[0].second, std::string("Operation completed successfully"));
        QCOMPARE(row->FolderInfo().CurrentPath, Home() + "/New/Music");
        QCOMPARE(row->txtCurrent()->toolTip(), Q(Home() + "/New/Music"));
        // The row remembers the option the picker returned.
        QCOMPARE(row->SelectedOption(), kfoKeepContents);
        QCOMPARE(ReadFile(UserDirs()), QByteArray("# mine\nXDG_MUSIC_DIR=\"$HOME/New/Music\"\n"));
        QCOMPARE(ReadFile(Home() + "/Music/song.ogg"), QByteArray("la la")); // left where it was
        QVERIFY(QFileInfo(Q(Home() + "/New/Music")).isDir());
        // The new folder is made even though the contents stay behind.
        QVERIFY(!QFileInfo::exists(Q(Home() + "/New/Music/song.ogg")));
    }

    void movesWithContentsAndReportsAClash()
    {
        WriteFile(UserDirs(), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        WriteFile(Home() + "/Docs/a.txt", "mine");
        WriteFile(Home() + "/Docs/sub/b.txt", "my b");
        // Only sub/b.txt clashes; a.txt would fit, yet nothing may move while any item is in the
        // way.
        WriteFile(Home() + "/Target/sub/b.txt", "theirs");
        const QByteArray before = ReadFile(UserDirs());
        TfrDefaultFoldersFrame screen(nullptr, Sources());
        screen.resize(790, 488);
        TfrKnownFolderFrame* row = RowOf(screen, "DOCUMENTS");
        QVERIFY(row);
        FAnswerFolder = Home() + "/Target";
        FAnswerOption = kfoMoveContents;
        row->btnChangeClick();
        QTRY_VERIFY(!row->IsMoving());
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(FMessages[0].first, TMsgDlgType::mtError);
        // The item that is in the way, in the new place, is named.
        QCOMPARE(FMessages[0].second,
                 "The folder could not be moved: " + Home() + "/Target/sub/b.txt already exists in the new location.");
        // On a failed move the row, user-dirs.dirs and every file on both sides are left as they
        // were.
        QCOMPARE(row->FolderInfo().CurrentPath, Home() + "/Docs"); // the row as it was
        QCOMPARE(ReadFile(UserDirs()), before);
        QCOMPARE(ReadFile(Home() + "/Docs/a.txt"), QByteArray("mine"));
        QCOMPARE(ReadFile(Home() + "/Docs/sub/b.txt"), QByteArray("my b"));
        QCOMPARE(ReadFile(Home() + "/Target/sub/b.txt"), QByteArray("theirs"));
        QVERIFY(!QFileInfo::exists(Q(Home() + "/Target/a.txt")));

        // The next try, once the clash is gone, is offered "keep" again: moving the contents is
        // chosen anew each time.
        QCOMPARE(row->SelectedOption(), kfoMoveContents);
        QVERIFY(QFile::remove(Q(Home() + "/Target/sub/b.txt")));
        FMessages.clear();
        row->btnChangeClick();
        // FAnswerOption is still kfoMoveContents, so this second move takes the contents although
        // "keep" was offered.
        QCOMPARE(FOfferedOption, kfoKeepContents);
        QTRY_VERIFY(!row->IsMoving());
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(FMessages[0].first, TMsgDlgType::mtInformation);
        QCOMPARE(row->FolderInfo().CurrentPath, Home() + "/Target");
        QCOMPARE(ReadFile(Home() + "/Target/a.txt"), QByteArray("mine"));
        QCOMPARE(ReadFile(Home() + "/Target/sub/b.txt"), QByteArray("my b"));
        // A move with contents takes the old folder away as a whole.
        QVERIFY(!QFileInfo::exists(Q(Home() + "/Docs")));
        // The new path is written under "$HOME", as the old one was.
        QCOMPARE(ReadFile(UserDirs()), QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Target\"\n"));
    }

    void cancelledPickerChangesNothing()
    {
        WriteFile(UserDirs(), "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
        const QByteArray before = ReadFile(UserDirs());
        TfrDefaultFoldersFrame screen(nullptr, Sources());
        TfrKnownFolderFrame* row = RowOf(screen, "MUSIC");
        QVERIFY(row);
        FConfirm = false;
        row->btnChangeClick();
        QCOMPARE(FPickCalls, 1);
        QVERIFY(!row->IsMoving());
        // Gives a wrongly queued move time to start before checking that none did.
        QTest::qWait(50);
        QCOMPARE(FRelocateCalls, 0);
        QVERIFY(FMessages.empty());
        QCOMPARE(row->SelectedOption(), 0);
        QCOMPARE(row->FolderInfo().CurrentPath, Home() + "/Music");
        QCOMPARE(ReadFile(UserDirs()), before);
    }

    void busyWhileMovingAndOneMoveAtATime()
    {
        TGate release;
        std::atomic<int> started{0};
        TDefaultFoldersSources s = Sources();
        s.Folders = [] {
            return std::vector<TKnownFolderInfo>{Folder("One", "/one", "A"), Folder("Two", "/two", "B")};
        };
        // The move blocks on the gate, so the busy state can be checked while it runs on its own
        // thread.
        s.Row.Relocate = [&](const std::string&, bool, const std::string&, const TMoveProgress&) {
            ++started;
            release.Wait();
            return Outcome(TRelocateOutcome::roMoved);
        };
        // Opens the gate on every way out of the test, an early failure included.
        auto releaseOnExit = qScopeGuard([&release] { release.Open(); });
        TfrDefaultFoldersFrame screen(nullptr, s);
        screen.resize(790, 488);
        screen.show();
        FAnswerFolder = "/elsewhere";
        TfrKnownFolderFrame* first = screen.Frames()[0];
        TfrKnownFolderFrame* second = screen.Frames()[1];
        first->btnChangeClick();
        // started is atomic because the move runs off the UI thread; QTRY_COMPARE spins the event
        // loop until it reads 1.
        QTRY_COMPARE(started.load(), 1);
        QVERIFY(first->IsMoving());
        // Both rows' scanbtn are disabled, not only the moving row's.
        QVERIFY(!first->scanbtn()->isEnabled());
        QVERIFY(!second->scanbtn()->isEnabled());
        QVERIFY(first->btnChange()->findChild<QWidget*>("BusySweep")->isVisible());
        // The window keeps running its events meanwhile.
        bool timerRan = false;
        // A 10 ms single-shot that fires proves the UI thread is not blocked by the move.
        QTimer::singleShot(10, &screen, [&timerRan] { timerRan = true; });
        QTRY_VERIFY(timerRan);
        // The second row's click does not even reach the picker: FPickCalls stays 1.
        second->btnChangeClick(); // refused while the first move runs
        QCOMPARE(FPickCalls, 1);
        QCOMPARE(started.load(), 1);
        QVERIFY(FMessages.empty());

        release.Open();
        QTRY_VERIFY(!first->IsMoving());
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(first->FolderInfo().CurrentPath, std::string("/elsewhere"));
        QVERIFY(first->scanbtn()->isEnabled());
        QVERIFY(second->scanbtn()->isEnabled());
        QVERIFY(!first->btnChange()->findChild<QWidget*>("BusySweep")->isVisible());
    }

    // The bytes moved of the total stand on the row while its contents move, read from the move's
    // counts a few times a second, and go when the move ends.
    void progressStandsOnTheRowWhileTheContentsMove()
    {
        // Two gates hold the move between its two progress reports, so the row can be checked
        // after each.
        TGate first, second;
        auto releaseOnExit = qScopeGuard([&] {
            first.Open();
            second.Open();
        });
        // 1 << 20 = 1,048,576 bytes; the reports below are 300 and 800 of those.
        const std::int64_t mb = 1 << 20;
        TDefaultFoldersSources s = Sources();
        s.Folders = [] { return std::vector<TKnownFolderInfo>{Folder("Documents", "/docs", "A")}; };
        s.Row.Relocate = [&](const std::string&, bool, const std::string&, const TMoveProgress& aProgress) {
            first.Wait();
            aProgress(300 * mb, 800 * mb);
            second.Wait();
            aProgress(800 * mb, 800 * mb);
            return Outcome(TRelocateOutcome::roMoved);
        };
        TfrDefaultFoldersFrame screen(nullptr, s);
        screen.resize(790, 488);
        screen.show();
        TfrKnownFolderFrame* row = screen.Frames()[0];
        const int nameWidth = row->txtDisplayName()->width();
        FAnswerFolder = "/elsewhere";
        FAnswerOption = kfoMoveContents;
        row->btnChangeClick();
        QVERIFY(row->IsMoving());
        // Long enough for the row to read the counts several times over; with nothing reported the
        // label stays hidden.
        QTest::qWait(300);
        QVERIFY(!row->txtProgress()->isVisible()); // nothing counted yet

        // The expected text goes through FormatSize, so the check does not depend on its units or
        // rounding.
        const auto shown = [](std::int64_t aDone, std::int64_t aTotal) {
            return QStringLiteral("%1 of %2 moved")
                .arg(QString::fromStdString(FormatSize(aDone)), QString::fromStdString(FormatSize(aTotal)));
        };
        first.Open();
        // The label changes on the row's reading of the counts, not on the report itself, hence
        // the waiting check.
        QTRY_VERIFY(row->txtProgress()->isVisible());
        QCOMPARE(row->txtProgress()->text(), shown(300 * mb, 800 * mb));
        // Beside the name, which gives way to it; the button keeps its place.
        QVERIFY(row->txtDisplayName()->width() < nameWidth);
        QVERIFY(row->txtDisplayName()->geometry().right() < row->txtProgress()->x());
        QVERIFY(row->txtProgress()->geometry().right() < row->btnChange()->x());
        second.Open();
        QTRY_VERIFY(!row->IsMoving());
        QVERIFY(!row->txtProgress()->isVisible());
        // Once the move ends the name gets its width back.
        QCOMPARE(row->txtDisplayName()->width(), nameWidth);
    }

    // A move turns every "Change" off while it runs; the focused one must not drag the list along
    // as the focus leaves it. The list stays where the user had scrolled it, and the focus comes
    // back to the row afterwards.
    void theListKeepsItsPlaceThroughAMove()
    {
        TDefaultFoldersSources s = Sources();
        s.Folders = [] {
            // Twelve rows in a 360-pixel window make the list scroll.
            std::vector<TKnownFolderInfo> folders;
            for (int i = 0; i < 12; ++i)
                folders.push_back(
                    Folder("Folder " + std::to_string(10 + i), "/f" + std::to_string(i), std::to_string(i)));
            return folders;
        };
        s.Row.Relocate = [](const std::string&, bool, const std::string&, const TMoveProgress&) {
            return Outcome(TRelocateOutcome::roMoved);
        };
        TfrDefaultFoldersFrame screen(nullptr, s);
        screen.resize(790, 360);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QScrollBar* bar = screen.vsbFolders()->verticalScrollBar();
        QVERIFY(bar->maximum() > 2 * TfrKnownFolderFrame::kHeight);
        // Halfway down, so that moving the focus to the top or bottom would change the value.
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        TfrKnownFolderFrame* row = nullptr;
        // The first row whose top is at or below the scrolled-to place, so a row near the top of
        // the visible part.
        for (TfrKnownFolderFrame* candidate : screen.Frames())
            if (!row && candidate->y() >= place)
                row = candidate;
        // Not the last row, so the list could still scroll in either direction.
        QVERIFY(row && row != screen.Frames().back());
        row->scanbtn()->setFocus(Qt::MouseFocusReason); // as the click on it gives
        QCOMPARE(QApplication::focusWidget(), row->scanbtn());
        FAnswerFolder = "/elsewhere";
        row->btnChangeClick();
        // Checked once right after the click, while the buttons are off, and again after the move
        // ends.
        QCOMPARE(bar->value(), place);
        QTRY_VERIFY(!row->IsMoving());
        QCOMPARE(bar->value(), place);
        QCOMPARE(QApplication::focusWidget(), row->scanbtn());
    }

    void closingDuringAMoveWaitsForIt()
    {
        std::atomic<bool> finished{false};
        std::atomic<pid_t> closing{0}; // the UI thread, once it closes the screen
        TDefaultFoldersSources s = Sources();
        s.Folders = [] { return std::vector<TKnownFolderInfo>{Folder("One", "/one", "A")}; };
        // Only the move's own thread blocks here.
        s.Row.Relocate = [&finished, &closing](const std::string&, bool, const std::string&, const TMoveProgress&) {
            // The move runs on until the closing screen waits for it.
            testsupport::AsleepWithin(closing, std::chrono::seconds(20));
            finished = true;
            return Outcome(TRelocateOutcome::roMoved);
        };
        // Built on the heap so that it can be deleted while its move still runs.
        auto* screen = new TfrDefaultFoldersFrame(nullptr, s);
        FAnswerFolder = "/elsewhere";
        screen->Frames()[0]->btnChangeClick();
        QVERIFY(screen->Frames()[0]->IsMoving());
        // Set just before the delete, so the move goes on only once the closing thread is in the
        // destructor.
        closing = testsupport::ThreadTid();
        delete screen;
        QVERIFY(finished);                    // the move was not cut off
        QCoreApplication::sendPostedEvents(); // its hand-over finds no row and does nothing
        QVERIFY(FMessages.empty());
    }

    // The move hands back codes and paths only; the text is built and translated after the
    // hand-over, on the user-interface thread, in the language of that moment.
    void theMessageIsTranslatedOnTheUiThread()
    {
        SetUiThread(std::this_thread::get_id()); // debug builds: a translation elsewhere stops the test
        auto forget = qScopeGuard([] { SetUiThread(std::thread::id()); });
        auto english = qScopeGuard([] { LanguageController().SetCurrentLanguage("en"); });
        WriteFile(UserDirs(), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        WriteFile(Home() + "/Docs/a.txt", "mine");
        std::atomic<bool> started{false};
        TGate release;
        auto releaseOnExit = qScopeGuard([&release] { release.Open(); });
        // Written on the move's thread and read on this one only after the move has ended.
        TRelocateResult handedBack;
        std::thread::id shownOn;
        TDefaultFoldersSources s = Sources();
        s.Row.Relocate = [&](const std::string& aGuid, bool aMoveContents, const std::string& aNewPath,
                             const TMoveProgress&) {
            started = true;
            release.Wait();
            handedBack = RelocateKnownFolder(aGuid, aMoveContents, aNewPath); // read after the hand-over
            return handedBack;
        };
        s.Row.ShowMessage = [&](TMsgDlgType aType, const std::string& aText) {
            shownOn = std::this_thread::get_id();
            FMessages.emplace_back(aType, aText);
        };
        TfrDefaultFoldersFrame screen(nullptr, s);
        TfrKnownFolderFrame* row = RowOf(screen, "DOCUMENTS");
        QVERIFY(row);
        // The move is refused without touching any file.
        FAnswerFolder = Home() + "/Docs/inner"; // inside the folder whose contents move: refused
        FAnswerOption = kfoMoveContents;
        row->btnChangeClick();
        QTRY_VERIFY(started);
        LanguageController().SetCurrentLanguage("de"); // while the move runs
        release.Open();
        QTRY_VERIFY(!row->IsMoving());
        // The result carries only a code, no system text, so the whole message comes from the
        // translation.
        QCOMPARE(handedBack.Outcome, TRelocateOutcome::roTargetInside);
        QVERIFY(handedBack.SystemText.empty());
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(FMessages[0].first, TMsgDlgType::mtError);
        // German, the language set during the move, which shows that the text was built after the
        // hand-over.
        QCOMPARE(FMessages[0].second,
                 std::string("Der neue Speicherort liegt innerhalb des Ordners, der verschoben wird."));
        QCOMPARE(shownOn, std::this_thread::get_id());
        QCOMPARE(row->FolderInfo().CurrentPath, Home() + "/Docs");
        QCOMPARE(ReadFile(Home() + "/Docs/a.txt"), QByteArray("mine"));
    }

    void realPickerHasTheContentsChoice()
    {
        // The program's look, as the window installs it: the picker takes its background from it.
        const QFont font = QApplication::font();
        // The guard puts back an empty style sheet and the earlier font, so later tests do not
        // inherit the look.
        InstallAppLook();
        const auto plain = qScopeGuard([font] {
            qApp->setStyleSheet(QString());
            QApplication::setFont(font);
        });
        TKnownFolderPicker picker(nullptr, "Documents");
        QCOMPARE(picker.windowTitle(), QStringLiteral("Please select new location for \"Documents\""));
        // Qt's own dialog rather than the platform's; the grid checks below depend on its
        // QGridLayout.
        QVERIFY(picker.testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(picker.fileMode(), QFileDialog::Directory);
        QCOMPARE(picker.ContentsLabel()->text(), QStringLiteral("Current \"Documents\" contents: "));
        QCOMPARE(picker.ContentsBox()->count(), 2);
        QCOMPARE(picker.ContentsBox()->itemText(0), QStringLiteral("Keep in the old location"));
        QCOMPARE(picker.ContentsBox()->itemText(1), QStringLiteral("Move to a new location"));
        // A fresh picker always offers "keep".
        QCOMPARE(picker.SelectedOption(), kfoKeepContents);
        auto* grid = qobject_cast<QGridLayout*>(picker.layout());
        QVERIFY(grid);
        QVERIFY(grid->indexOf(picker.ContentsLabel()) >= 0);
        QVERIFY(grid->indexOf(picker.ContentsBox()) >= 0);
        // The dark background comes from the installed look, not from the dialog itself.
        QVERIFY(picker.palette().color(QPalette::Window).lightness() < 80); // the dark look

        // '%' and quotes in a name pass into the texts as written; they are not read as argument
        // markers or closing quotes.
        TKnownFolderPicker odd(nullptr, "50% \"odd\"");
        QCOMPARE(odd.ContentsLabel()->text(), QStringLiteral("Current \"50% \"odd\"\" contents: "));

        LanguageController().SetCurrentLanguage("fr");
        auto english = qScopeGuard([] { LanguageController().SetCurrentLanguage("en"); });
        TKnownFolderPicker french(nullptr, "Musique");
        QCOMPARE(french.windowTitle(), QStringLiteral("Veuillez sélectionner le nouvel emplacement pour \"Musique\""));
        // The French quotes and the space before the colon come from the translation, not from the
        // code.
        QCOMPARE(french.ContentsLabel()->text(), QStringLiteral("Contenu actuel de « Musique » : "));
        QCOMPARE(french.labelText(QFileDialog::Reject), QStringLiteral("Annuler"));
        QCOMPARE(french.labelText(QFileDialog::LookIn), QStringLiteral("Regarder dans :"));
    }

    void realPickerReturnsTheChoice()
    {
        const std::string target = Home() + "/Chosen";
        QDir().mkpath(Q(target));
        std::vector<int> openedOn;
        // PickKnownFolderLocation blocks in the dialog's own event loop, so the answer is queued
        // beforehand with a zero timer and runs once the dialog is the active modal widget.
        const auto answer = [&target, &openedOn](bool aAccept) {
            QTimer::singleShot(0, [&target, &openedOn, aAccept] {
                auto* picker = qobject_cast<TKnownFolderPicker*>(QApplication::activeModalWidget());
                QVERIFY(picker);
                // Records the option the dialog opened on, before anything is chosen in it.
                openedOn.push_back(picker->SelectedOption());
                if (!aAccept) {
                    picker->reject();
                    return;
                }
                picker->setDirectory(Q(target));
                picker->selectFile(Q(target));
                // Index 1 is "Move to a new location".
                picker->ContentsBox()->setCurrentIndex(1);
                QMetaObject::invokeMethod(picker, "accept"); // as the dialog's own button does
            });
        };
        int option = kfoKeepContents;
        std::string folder = "unchanged";
        answer(false);
        // A rejected dialog leaves the option and the folder as they were passed in.
        QVERIFY(!PickKnownFolderLocation(nullptr, "Music", option, folder));
        QCOMPARE(option, kfoKeepContents);
        QCOMPARE(folder, std::string("unchanged"));
        answer(true);
        QVERIFY(PickKnownFolderLocation(nullptr, "Music", option, folder));
        QCOMPARE(option, kfoMoveContents);
        QCOMPARE(folder, target);
        // The last choice was to move the contents: the picker still opens on "keep".
        answer(false);
        QVERIFY(!PickKnownFolderLocation(nullptr, "Music", option, folder));
        QCOMPARE(openedOn, (std::vector<int>{kfoKeepContents, kfoKeepContents, kfoKeepContents}));
    }

    void outcomeInTheProgramsMessageBox()
    {
        // The program's own dialogs: the system's text unchanged, one "OK"; success as information.
        for (const bool success : {false, true}) {
            TDefaultFoldersSources s = Sources();
            // With no message hook the screen shows its own dialog, which the probe below has to
            // find and close.
            s.Row.ShowMessage = nullptr;
            s.Folders = [] { return std::vector<TKnownFolderInfo>{Folder("One", "/one", "A")}; };
            s.Row.Relocate = [success](const std::string&, bool, const std::string&, const TMoveProgress&) {
                TRelocateResult r = Outcome(success ? TRelocateOutcome::roMoved : TRelocateOutcome::roSystemError);
                // EACCES with a path makes the error text the system's own words followed by the
                // path.
                r.Error = success ? 0 : EACCES;
                r.Path = success ? std::string() : std::string("/target");
                return r;
            };
            TfrDefaultFoldersFrame screen(nullptr, s);
            FAnswerFolder = "/target";
            QString body;
            std::vector<QString> captions;
            bool seen = false;
            // Polls every 5 ms for a visible TAppDialog, since the dialog blocks the test's flow.
            // It then stops itself, records the body and captions, and clicks the first button to
            // close it. Its parent is the screen, so it goes with it.
            auto* probe = new QTimer(&screen);
            probe->setInterval(5);
            connect(probe, &QTimer::timeout, probe, [&] {
                auto* dlg = qobject_cast<TAppDialog*>(QApplication::activeModalWidget());
                if (!dlg || !dlg->isVisible())
                    return;
                probe->stop();
                seen = true;
                body = dlg->txtBody()->text();
                for (QPushButton* b : dlg->Buttons())
                    captions.push_back(b->text());
                dlg->Buttons().front()->click();
            });
            probe->start();
            screen.Frames()[0]->btnChangeClick();
            QTRY_VERIFY(seen);
            // On failure the system text from strerror stands unchanged between the fixed opening
            // and ": /target.".
            QCOMPARE(body,
                     success
                         ? QStringLiteral("Operation completed successfully")
                         : "The folder could not be moved: " + QString::fromUtf8(std::strerror(EACCES)) + ": /target.");
            QCOMPARE(captions, std::vector<QString>{QStringLiteral("OK")});
            // The row takes the new path only on success.
            QCOMPARE(screen.Frames()[0]->FolderInfo().CurrentPath, std::string(success ? "/target" : "/one"));
        }
    }

    void theWayBack()
    {
        // Records each TChangeStepMessage sent while the test runs.
        testsupport::TMessageRecorder<TChangeStepMessage> steps;
        TfrDefaultFoldersFrame screen(nullptr, Sources());
        screen.resize(790, 488);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::mouseClick(screen.crDisksAndFolders(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(screen.btnGoBack(), Qt::LeftButton, {}, QPoint(10, 10));
        // One step per click, the crumb's and the back button's, each naming the screen as its
        // sender and asking for the drives step.
        QCOMPARE(steps.Count(), 2);
        for (std::size_t i = 0; i < steps.Values.size(); ++i) {
            QCOMPARE(steps.Senders[i], static_cast<const void*>(&screen));
            QCOMPARE(steps.Values[i], TCurrentStep::csDrives);
        }
    }
};

QUARVEL_UI_TEST_MAIN(TDefaultFoldersFrameTest)
#include "DefaultFoldersFrameTest.moc"
