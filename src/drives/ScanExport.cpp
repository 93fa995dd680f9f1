// SPDX-License-Identifier: GPL-3.0-or-later
// The walk and the writing run on a worker thread that only touches its job (atomics while it
// runs, the outcome once it ends); the dialog reads the count on a timer and is told the end
// through a TUiReceiver, then joins the thread. The dialog cannot go before its worker has ended,
// as the temporary file must be gone by then: a cancel (the button, Escape, the window's close, the
// main window closing) stops the walk at its next report and the dialog waits for that.
#include "drives/ScanExport.h"

#include "common/AppDialog.h"
#include "common/AppLog.h"
#include "common/GradientButton.h"
#include "common/SvgPicture.h"
#include "common/Tr.h"
#include "common/UiThread.h"
#include "exchange/ExportWalk.h"
#include "exchange/NcduWriter.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/SystemName.h"
#include "scan/FormatSize.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::function<void()>& ProgressHook()
{
    static std::function<void()> hook;
    return hook;
}

enum class TSaveEnd : std::uint8_t {
    seSaved,
    seCancelled,
    seFolderFailed, // the folder could not be read at all
    seWriteFailed,  // the file could not be written or put in place
};

// One save, shared by the dialog and its worker.
struct TSaveJob {
    std::string Folder;
    std::string File;
    std::atomic<bool> Cancel{false};
    std::atomic<std::uint64_t> Files{0};
    std::function<void()> Hook;
    // Set by the worker before it ends.
    TSaveEnd End = TSaveEnd::seWriteFailed;
    std::string Reason;
    TExportCounts Counts;
};

#ifndef _WIN32

// The temporary file, removed unless it was put in place.
class TTempFile {
public:
    explicit TTempFile(std::string aPath) : FPath(std::move(aPath)) {}
    ~TTempFile()
    {
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const std::string& Path() const { return FPath; }
    void Release() { FPath.clear(); }

private:
    std::string FPath;
};

// Where the file goes: aFile, or the file a link there points to (the link stays a link).
std::string TargetOf(const std::string& aFile)
{
    struct stat st {};
    if (::lstat(aFile.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return aFile;
    char* real = ::realpath(aFile.c_str(), nullptr);
    if (!real)
        return aFile; // a dangling link is replaced by the file
    std::string target = real;
    std::free(real); // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
    return target;
}

void Fail(TSaveJob& aJob, TSaveEnd aEnd, int aError)
{
    aJob.End = aEnd;
    aJob.Reason = std::strerror(aError != 0 ? aError : EIO);
}

int WaitFor(pid_t aPid)
{
    int status = 0;
    while (::waitpid(aPid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// Where the export's bytes go: the temporary file, straight or through "gzip -c" (its output the
// file). The child only resets its signal mask, dup2s and execs, which is safe in a program that
// runs threads.
class TExportOutput {
public:
    TExportOutput() = default;
    ~TExportOutput()
    {
        std::string ignored;
        End(ignored);
    }
    TExportOutput(const TExportOutput&) = delete;
    TExportOutput& operator=(const TExportOutput&) = delete;

    // Takes the temporary file's descriptor aFd; false with aReason when the stream cannot be
    // set up (aFd is closed then too).
    bool Open(int aFd, bool aCompress, std::string& aReason)
    {
        FFileFd = aFd;
        int streamFd = aFd;
        if (aCompress) {
            int in[2];
            int messages[2]; // its error messages, for the reason of a failure
            if (::pipe2(in, O_CLOEXEC) != 0)
                return Failed(errno, aReason);
            if (::pipe2(messages, O_CLOEXEC | O_NONBLOCK) != 0) {
                const int error = errno;
                ::close(in[0]);
                ::close(in[1]);
                return Failed(error, aReason);
            }
            FCompressor = ::fork();
            if (FCompressor == 0) {
                sigset_t none;
                ::sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                if (::dup2(in[0], 0) < 0 || ::dup2(aFd, 1) < 0 || ::dup2(messages[1], 2) < 0)
                    ::_exit(126);
                ::execlp("gzip", "gzip", "-c", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const int error = errno;
            ::close(in[0]);
            ::close(messages[1]);
            FMessages = messages[0];
            if (FCompressor < 0) {
                ::close(in[1]);
                return Failed(error, aReason);
            }
            streamFd = in[1];
        }
        FStream = ::fdopen(streamFd, "wb");
        if (!FStream) {
            const int error = errno;
            if (streamFd != aFd)
                ::close(streamFd);
            return Failed(error, aReason);
        }
        return true;
    }

    std::FILE* Stream() const { return FStream; }

    // Closes the stream, waits for the compressor and closes the file; with aKeep, the file's
    // content is put on disk with the permissions aMode first. False with aReason on a failure.
    bool End(std::string& aReason, bool aKeep = false, mode_t aMode = 0644)
    {
        int error = 0;
        const auto sync = [this, aMode, &error] {
            if (::fchmod(FFileFd, aMode) != 0 || ::fsync(FFileFd) != 0)
                error = errno;
        };
        const bool plain = FCompressor < 0; // then the stream is the file's own
        if (FStream) {
            if (std::fflush(FStream) != 0)
                error = errno;
            if (plain && aKeep && error == 0)
                sync();
            if (std::fclose(FStream) != 0 && error == 0)
                error = errno;
            FStream = nullptr;
            if (plain)
                FFileFd = -1;
        }
        std::string compressor;
        if (FCompressor > 0) {
            const int status = WaitFor(FCompressor);
            FCompressor = -1;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                compressor = WIFEXITED(status) && WEXITSTATUS(status) == 127
                    ? "cannot run 'gzip' to compress it (is it installed?)"
                    : "'gzip -c' could not compress it" + CompressorMessage();
        }
        if (FMessages >= 0) {
            ::close(FMessages);
            FMessages = -1;
        }
        if (FFileFd >= 0) {
            if (aKeep && error == 0 && compressor.empty())
                sync();
            if (::close(FFileFd) != 0 && error == 0)
                error = errno;
            FFileFd = -1;
        }
        // A compressor that failed tells more than the pipe it left broken.
        if (!compressor.empty() && (error == 0 || error == EPIPE))
            aReason = compressor;
        else if (error != 0)
            aReason = std::strerror(error);
        return error == 0 && compressor.empty();
    }

private:
    // What the ended compressor said, as ": <its first line>", or "".
    std::string CompressorMessage() const
    {
        char buffer[512];
        const ssize_t got = ::read(FMessages, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        std::string_view text(buffer, static_cast<std::size_t>(got));
        text.remove_prefix(std::min(text.size(), text.find_first_not_of("\r\n \t")));
        text = text.substr(0, text.find('\n'));
        return text.empty() ? std::string() : ": " + std::string(text);
    }

    bool Failed(int aError, std::string& aReason)
    {
        aReason = std::strerror(aError);
        ::close(FFileFd);
        FFileFd = -1;
        return false;
    }

    int FFileFd = -1;
    std::FILE* FStream = nullptr;
    pid_t FCompressor = -1;
    int FMessages = -1; // the read end of the compressor's error messages
};

bool EndsWith(const std::string& aText, std::string_view aEnd)
{
    return aText.size() >= aEnd.size() && aText.compare(aText.size() - aEnd.size(), aEnd.size(), aEnd) == 0;
}

// The save itself, on the worker thread.
void RunSave(TSaveJob& aJob)
{
    // A compressor that dies must not end the program: a write to its pipe fails with EPIPE
    // instead (the signal, sent to this thread alone, goes with it).
    sigset_t pipeSignal;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const std::string target = TargetOf(aJob.File);
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(aJob, TSaveEnd::seWriteFailed, EISDIR);
        mode = st.st_mode & 0777; // a replaced file keeps its permissions
    }
    std::string tempPath = target + ".part-XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(aJob, TSaveEnd::seWriteFailed, errno);
    TTempFile temp(tempPath);
    TExportOutput output;
    if (!output.Open(fd, EndsWith(target, ".gz"), aJob.Reason)) {
        aJob.End = TSaveEnd::seWriteFailed;
        return;
    }
    std::FILE* out = output.Stream();
    TNcduWriter writer(out);
    writer.Begin("quarvel", GetAppVersion(), static_cast<std::int64_t>(std::time(nullptr)), GetComputerName());
    bool writeFailed = false;
    const auto progress = [&aJob, out, &writeFailed](const TExportCounts& aCounts) {
        aJob.Files.store(aCounts.Files, std::memory_order_relaxed);
        if (aJob.Hook)
            aJob.Hook();
        // A full disk ends the walk at once, not after the whole tree was read for nothing.
        writeFailed = std::ferror(out) != 0;
        return !writeFailed && !aJob.Cancel.load(std::memory_order_relaxed);
    };
    std::string walkError;
    const bool walked = ExportFolderTree(aJob.Folder, writer, aJob.Counts, walkError, progress);
    aJob.Files.store(aJob.Counts.Files, std::memory_order_relaxed);
    if (aJob.Cancel.load(std::memory_order_relaxed))
        return Fail(aJob, TSaveEnd::seCancelled, 0);
    if (!walked && !writeFailed) {
        aJob.End = TSaveEnd::seFolderFailed;
        aJob.Reason = walkError;
        return;
    }
    errno = 0;
    if (writeFailed || !writer.Finish()) {
        // The reason: the failed write's, or that of a flush, which tries the buffer again.
        int error = writeFailed ? 0 : errno;
        errno = 0;
        if (std::fflush(out) != 0 && errno != 0)
            error = errno;
        // A compressor that died says why better than the pipe it left broken.
        std::string ended;
        if (!output.End(ended) && error == EPIPE) {
            aJob.End = TSaveEnd::seWriteFailed;
            aJob.Reason = ended;
            return;
        }
        return Fail(aJob, TSaveEnd::seWriteFailed, error);
    }
    if (!output.End(aJob.Reason, true, mode)) {
        aJob.End = TSaveEnd::seWriteFailed;
        return;
    }
    // A cancel that came while the end was written still counts: the user asked for no file.
    if (aJob.Cancel.load(std::memory_order_relaxed))
        return Fail(aJob, TSaveEnd::seCancelled, 0);
    if (::rename(temp.Path().c_str(), target.c_str()) != 0)
        return Fail(aJob, TSaveEnd::seWriteFailed, errno);
    temp.Release();
    // The rename lasts once the folder's entry is on disk.
    if (const int dirFd = ::open(ParentFolderOf(target, ".").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    aJob.End = TSaveEnd::seSaved;
}

#endif

constexpr int kWidth = 531;
constexpr int kMargin = 25;
constexpr int kTextLeft = 130;
constexpr int kTextWidth = kWidth - kTextLeft - kMargin;
constexpr int kPictureSize = 80;
constexpr int kBarGap = 14;
constexpr int kBarHeight = 8;
constexpr int kCountGap = 8;
constexpr int kCountHeight = 22;
constexpr int kButtonHeight = 40;
constexpr int kButtonPadding = 40;
constexpr int kMinButtonWidth = 110;
constexpr int kProgressSteps = 1000;
constexpr int kRefreshMs = 100;
constexpr int kMaxHeadingLines = 3;

// The progress dialog of one save. It ends (with 0) only when its worker has ended.
class TScanExportDialog : public QDialog {
public:
    TScanExportDialog(QWidget* aParent, TSaveJob& aJob, std::uint64_t aExpected)
        : QDialog(aParent, Qt::Dialog | Qt::FramelessWindowHint),
          FJob(aJob),
          FExpected(aExpected)
    {
        setObjectName(QStringLiteral("fmScanExport"));
        setAttribute(Qt::WA_StyledBackground, true);
        setModal(true);
        setWindowTitle(Tr("Save Scan"));

        auto* picture = new TSvgPicture(QStringLiteral(":/images/folder.svg"), this);
        picture->setObjectName(QStringLiteral("imgFolder"));
        picture->setGeometry(kMargin, kMargin, kPictureSize, kPictureSize);

        FtxtOperation = new QLabel(this);
        FtxtOperation->setObjectName(QStringLiteral("txtOperation"));
        FtxtOperation->setTextFormat(Qt::PlainText);
        FtxtOperation->setWordWrap(true);
        FpbSaved = new QProgressBar(this);
        FpbSaved->setObjectName(QStringLiteral("pbSaved"));
        FpbSaved->setTextVisible(false);
        FtxtCount = new QLabel(this);
        FtxtCount->setObjectName(QStringLiteral("txtCount"));
        FtxtCount->setTextFormat(Qt::PlainText);
        FbtnCancel = new TGradientButton(this);
        FbtnCancel->setObjectName(QStringLiteral("btnCancel"));
        FbtnCancel->Caption()->setObjectName(QStringLiteral("txtCancel"));
        FbtnCancel->Caption()->setText(Tr("Cancel"));
        FbtnCancel->setAccessibleName(Tr("Cancel"));
        connect(FbtnCancel, &TGradientButton::clicked, this, &TScanExportDialog::CancelClick);

        FTimer = new QTimer(this);
        FTimer->setInterval(kRefreshMs);
        connect(FTimer, &QTimer::timeout, this, &TScanExportDialog::ShowCount);

        if (FExpected == 0)
            FpbSaved->setRange(0, 0); // a busy bar
        else
            FpbSaved->setRange(0, kProgressSteps);
        ensurePolished();
        ShowHeading();
        ShowCount();
        PlaceParts();
        // Closing the main window must not leave the walk writing behind it.
        if (aParent) {
            FOwnerWindow = aParent->window();
            FOwnerWindow->installEventFilter(this);
            const QRect main = FOwnerWindow->frameGeometry();
            move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
        }
    }

    ~TScanExportDialog() override
    {
        if (FOwnerWindow)
            FOwnerWindow->removeEventFilter(this);
        Finish(); // never happens with a running worker but for an exception past exec
    }
    TScanExportDialog(const TScanExportDialog&) = delete;
    TScanExportDialog& operator=(const TScanExportDialog&) = delete;

    // Starts the worker and shows the dialog until the worker has ended. False when no thread
    // could be started (then nothing was written).
    bool Run()
    {
#ifndef _WIN32
        const TUiReceiver receiver(this);
        try {
            FThread = std::thread([this, receiver] {
                RunSave(FJob);
                receiver.Post([this] { Finish(); });
            });
        } catch (const std::exception& e) {
            FJob.End = TSaveEnd::seWriteFailed;
            FJob.Reason = e.what();
            return false;
        }
        FTimer->start();
        exec();
        Finish();
        return true;
#else
        return false;
#endif
    }

protected:
    void closeEvent(QCloseEvent* aEvent) override
    {
        // The window manager's close cancels; the dialog goes once the worker has ended.
        CancelClick();
        if (FThread.joinable())
            aEvent->ignore();
        else
            aEvent->accept();
    }
    void reject() override
    {
        // Escape cancels as the button does.
        CancelClick();
        if (!FThread.joinable())
            QDialog::reject();
    }
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aWatched == FOwnerWindow && aEvent->type() == QEvent::Close && isVisible()) {
            // The main window closes: the walk stops at its next check, and the file goes.
            CancelClick();
            Finish();
        }
        return QDialog::eventFilter(aWatched, aEvent);
    }

private:
    void CancelClick()
    {
        if (FJob.Cancel.exchange(true))
            return;
        FbtnCancel->setEnabled(false);
        FtxtOperation->setText(Tr("Stopping ..."));
    }

    // The worker has ended (or is told to end and waited for): the dialog ends too.
    void Finish()
    {
        if (FThread.joinable())
            FThread.join();
        FTimer->stop();
        if (isVisible())
            done(0);
    }

    void ShowHeading()
    {
        // The folder is cut in the middle so that the heading keeps to a few lines.
        const QString folder = QString::fromStdString(FJob.Folder);
        const QString shown =
            FtxtOperation->fontMetrics().elidedText(folder, Qt::ElideMiddle, kTextWidth * (kMaxHeadingLines - 1));
        FtxtOperation->setText(Tr("Saving the scan of %1...").arg(shown));
    }

    void ShowCount()
    {
        const std::uint64_t files = FJob.Files.load(std::memory_order_relaxed);
        const QString count = QString::fromStdString(FormatCount(files));
        if (FExpected == 0 || files > FExpected) {
            // Without a count to reach (or past it, the tree having grown), the count alone.
            FtxtCount->setText(Tr("%1 files written").arg(count));
            if (FExpected != 0)
                FpbSaved->setValue(kProgressSteps * 99 / 100);
            return;
        }
        // Until the end the bar stops short of full: only the rename makes the file.
        const double share = std::min(0.99, static_cast<double>(files) / static_cast<double>(FExpected));
        FpbSaved->setValue(static_cast<int>(std::lround(share * kProgressSteps)));
        FtxtCount->setText(Tr("%1 of %2 files").arg(count, QString::fromStdString(FormatCount(FExpected))));
    }

    void PlaceParts()
    {
        const int heading = FtxtOperation->heightForWidth(kTextWidth);
        FtxtOperation->setGeometry(kTextLeft, kMargin, kTextWidth, heading);
        const int barTop = kMargin + heading + kBarGap;
        FpbSaved->setGeometry(kTextLeft, barTop, kTextWidth, kBarHeight);
        FtxtCount->setGeometry(kTextLeft, barTop + kBarHeight + kCountGap, kTextWidth, kCountHeight);
        const int partsBottom = std::max(barTop + kBarHeight + kCountGap + kCountHeight, kMargin + kPictureSize);
        const int height = partsBottom + 20 + kButtonHeight + kMargin;
        QLabel* caption = FbtnCancel->Caption();
        caption->ensurePolished();
        const int buttonWidth =
            std::max(kMinButtonWidth, caption->fontMetrics().horizontalAdvance(caption->text()) + kButtonPadding);
        FbtnCancel->setGeometry(kWidth - kMargin - buttonWidth, height - kMargin - kButtonHeight, buttonWidth,
                                kButtonHeight);
        setFixedSize(kWidth, height);
    }

    TSaveJob& FJob;
    std::uint64_t FExpected;
    QLabel* FtxtOperation = nullptr;
    QProgressBar* FpbSaved = nullptr;
    QLabel* FtxtCount = nullptr;
    TGradientButton* FbtnCancel = nullptr;
    QTimer* FTimer = nullptr;
    QPointer<QWidget> FOwnerWindow;
    std::thread FThread;
};

void ShowError(const std::string& aHeader, const std::string& aText)
{
    TAppDialogCheckState noCheck = TAppDialogCheckState::dcsHidden;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtError, aHeader, aText, {"OK"}, 1, "", noCheck, true);
}

} // namespace

void SetScanExportProgressHook(std::function<void()> aHook) { ProgressHook() = std::move(aHook); }

bool SaveScanExport(QWidget* aParent, const std::string& aFolder, const std::string& aFile,
                    std::uint64_t aExpectedFiles)
{
    const std::string failed = "The scan of " + aFolder + " could not be saved to " + aFile + ": ";
#ifdef _WIN32
    (void)aParent;
    (void)aExpectedFiles;
    LogFailure(failed + "not available on this system");
    ShowError("The scan could not be saved", aFile + "\nnot available on this system");
    return false;
#else
    TSaveJob job;
    job.Folder = aFolder;
    job.File = aFile;
    job.Hook = ProgressHook();
    bool ran = false;
    {
        TScanExportDialog dialog(aParent, job, aExpectedFiles);
        ran = dialog.Run();
    }
    if (!ran)
        job.End = TSaveEnd::seWriteFailed; // no thread to run it: nothing was written
    switch (job.End) {
    case TSaveEnd::seSaved:
        if (job.Counts.Unreadable > 0)
            TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                                      "The scan was saved. Some folders could not be read; the file marks them as "
                                      "unread.",
                                      {"OK"}, 1, false);
        return true;
    case TSaveEnd::seCancelled: return false;
    case TSaveEnd::seFolderFailed:
        LogFailure(failed + "the folder cannot be read: " + job.Reason);
        ShowError("The folder could not be read", aFolder + "\n" + job.Reason);
        return false;
    case TSaveEnd::seWriteFailed:
        LogFailure(failed + job.Reason);
        ShowError("The scan could not be saved", aFile + "\n" + job.Reason);
        return false;
    }
    return false;
#endif
}
