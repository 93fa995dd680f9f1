// SPDX-License-Identifier: GPL-3.0-or-later
// TScanHistory: the finished scans kept for a later comparison ("what grew since last time").
// One file per scan in the history folder (HistoryFormat.h), each written to a temporary name,
// flushed to the disk and renamed into place, so that a crash or power loss at any moment leaves
// every earlier scan intact and never a part of a new one. A file that is damaged or not the
// store's is skipped: logged, handed to the caller when asked for, never fatal. A symbolic link in
// the folder is never followed, read or removed, whatever its name.
//
// Retention, applied after every save as of the store's clock: the last kKeepLatest scans of each
// (path, size limit, scan rules), and of older ones the newest of each calendar month (UTC) of the last year;
// then, over all, the oldest scans go first until the files take at most kMaxBytes (200 MB). A
// scan dated more than kFutureSlack ahead of the clock (a saved scan made where the clock was
// wrong, then opened here) is kept and logged, but takes no place among the latest, no month and
// no share of the cap, so it never makes another scan go.
//
// Retention and Clear remove a file only when they can tell the store wrote it: a regular file
// (not a link) with the exact name the store gives its files or its interrupted saves, whose first
// bytes are a history file's header (for retention, a sound header that matches the name). Copies
// such as "<name>.bak" and files of the user under such a name stay.
//
// The class holds no state of its own but the folder, the clock and the switch: its members may be
// called from any thread (the clock must allow that); two processes may save at once (each file
// has a name of its own).
#pragma once

#include "engine/history/HistoryFormat.h"
#include "engine/scan/Scanner.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file of the history folder that was passed over, and why (for a log or a note).
struct THistorySkipped {
    std::string FileName;
    std::string Reason;
};

class TScanHistory {
public:
    static constexpr std::size_t kKeepLatest = 10;
    static constexpr int kKeepMonths = 12;
    static constexpr std::uint64_t kMaxBytes = 200ull << 20;
    // A scan dated further ahead of the clock than this is dated in the future.
    static constexpr std::int64_t kFutureSlack = 86400;
    // The current time, seconds since 1970-01-01 00:00 UTC.
    using TClock = std::function<std::int64_t()>;

    // The store in aFolder (empty: DefaultFolder()), its files taking at most aMaxBytes in all;
    // aClock tells the time retention goes by (empty: NowUtcSeconds).
    explicit TScanHistory(std::string aFolder = {}, std::uint64_t aMaxBytes = kMaxBytes, TClock aClock = {});
    // LocalAppDataPath() + "/Quarvel/history" ("\" on Windows); empty when the system tells no
    // data folder.
    static std::string DefaultFolder();
    const std::string& Folder() const { return FFolder; }
    // The system's current time: seconds since 1970-01-01 00:00 UTC.
    static std::int64_t NowUtcSeconds();
    // The store's clock.
    std::int64_t Now() const { return FClock(); }

    // While off, Save keeps nothing (and succeeds); reading and Clear work as ever.
    void SetEnabled(bool aEnabled) { FEnabled = aEnabled; }
    bool Enabled() const { return FEnabled; }

    // Saves the finished scan aScan, stamped aTime, then applies the retention as of Now(). False, with the
    // reason in aError, when the scan is not finished or the file cannot be written (the history
    // is as before then) or is bigger than the size cap alone.
    bool Save(const TScanner& aScan, std::int64_t aTime, std::string& aError);
    // The same for a scan given by its parts: aInfo's Path, SizeLimit, Time and counts (its
    // Total and FolderCount are taken from aFolders). aSavedName: the new file's name.
    bool Save(TSavedScanInfo aInfo, const TFolderTree& aFolders, std::string& aError,
              std::string* aSavedName = nullptr);

    // The saved scans of the folder key aPath, every size limit, newest first (equal times: the
    // one saved last first), those dated in the future marked FutureDated. Damaged and foreign
    // files, links and files that cannot be read for want of memory are left out, logged and
    // added to aSkipped.
    std::vector<TSavedScanInfo> List(std::string_view aPath, std::vector<THistorySkipped>* aSkipped = nullptr) const;
    // The newest saved scan of aPath with the size limit aSizeLimit and the scan rules of
    // fingerprint aRules (TScanner::RulesFingerprint; 0: none) that is not dated in the future: a
    // scan dated ahead of the clock never counts as later than one made now. A scan is compared
    // only with scans made with the same rules.
    std::optional<TSavedScanInfo> Latest(std::string_view aPath, std::int64_t aSizeLimit,
                                         std::vector<THistorySkipped>* aSkipped = nullptr,
                                         std::uint64_t aRules = 0) const;
    // Every saved scan, newest first.
    std::vector<TSavedScanInfo> ListAll(std::vector<THistorySkipped>* aSkipped = nullptr) const;
    // Reads the saved scan that a list gave; nullptr with the reason in aError when it has gone,
    // is damaged or is too big for the memory left (a damaged one is logged too).
    std::shared_ptr<const TSavedScan> Load(const TSavedScanInfo& aInfo, std::string& aError) const;

    // "Clear history": removes every saved scan (and leftovers of interrupted saves), those of
    // the stores of other machines (OtherMachine) included; files that are not the store's stay
    // (see above).
    // False with the reason in aError when one could not be removed.
    bool Clear(std::string& aError);

    // The store, inside this one's folder, of the saved scans made on the machine aHost and opened
    // here (this machine too; an empty aHost: on a machine the scans do not name), so that they
    // are compared with each other and never with the scans made here of the same path. Its
    // switch is this store's.
    std::unique_ptr<TScanHistory> OtherMachine(std::string_view aHost) const;

    // Applies the retention as of aNow (seconds, UTC); Save calls it with Now(). aKeep: a file
    // that stays (the one just saved).
    void ApplyRetention(std::int64_t aNow, const std::string& aKeep = {});

private:
    std::string FFolder;
    std::uint64_t FMaxBytes = kMaxBytes;
    TClock FClock;
    std::atomic<bool> FEnabled{true};
};
