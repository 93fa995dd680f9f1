// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShellHandOff.h"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

// The lambda takes ownership of aWork and aDone by move, so both live on in the detached thread
// after this call returns. The caller therefore gets its answer before the work has started.
TShellResult RunHandOffInBackground(std::function<TShellResult()> aWork, TShellDone aDone)
{
    try {
        std::thread([work = std::move(aWork), done = std::move(aDone)] {
            TShellResult result;
            try {
                // An exception from the work becomes a failed outcome with Reason set to its text
                // and Failure left at sfNone, so aDone still receives exactly one result.
                result = work();
            } catch (const std::exception& e) {
                result = TShellResult{false, e.what()};
            }
            try {
                if (done)
                    done(result);
            } catch (const std::exception&) {
                // The receiver's own failure ends with it; this thread has nobody to tell.
            }
        }).detach();
    } catch (const std::system_error&) {
        // Constructing std::thread throws std::system_error when no thread can start. The lambda
        // is then destroyed without running, so aDone is never called.
        return TShellResult{false, "no thread could be started for the hand-off", TShellFailure::sfNoThread};
    }
    return TShellResult{true, {}};
}

namespace {

// Order matters here: the empty-path check comes first, then the backend's quick check on the
// caller's thread. Any failure along the way is returned at once, and aDone is dropped unused.
TShellResult StartHandOff(THandOff aKind, const std::string& aPath, TShellDone aDone)
{
    if (aPath.empty())
        return TShellResult{false, "no path was given", TShellFailure::sfNoPath};
    TShellResult now = CanStartHandOff(aPath);
    if (!now.Ok)
        return now;
    // The path is copied into the lambda, because aPath is a reference that may not outlive this
    // call.
    return RunHandOffInBackground([aKind, path = aPath] { return RunHandOff(aKind, path); }, std::move(aDone));
}

} // namespace

TShellResult OpenInExplorer(const std::string& aPath, TShellDone aDone)
{
    return StartHandOff(THandOff::hoShowInFileManager, aPath, std::move(aDone));
}

TShellResult ShowProperties(const std::string& aPath, TShellDone aDone)
{
    return StartHandOff(THandOff::hoShowProperties, aPath, std::move(aDone));
}

TShellResult OpenFile(const std::string& aPath, TShellDone aDone)
{
    return StartHandOff(THandOff::hoOpenFile, aPath, std::move(aDone));
}
