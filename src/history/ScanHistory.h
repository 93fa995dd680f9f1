// SPDX-License-Identifier: GPL-3.0-or-later
// TScanHistory: the finished scans kept for a later comparison ("what grew since last time").
// One file per scan in the history folder (HistoryFormat.h), each written to a temporary name,
// flushed to the disk and renamed into place, so that a crash or power loss at any moment leaves
// every earlier scan intact and never a part of a new one. A file that is damaged or not the
// store's is skipped: logged, handed to the caller when asked for, never fatal.
//
// Retention, applied after every save: the last kKeepLatest scans of each (path, size limit), and
// of older ones the newest of each calendar month (UTC) of the last year; then, over all, the
// oldest scans go first until the files take at most kMaxBytes (200 MB).
//
// The class holds no state of its own but the folder and the switch: its members may be called
// from any thread; two processes may save at once (each file has a name of its own).
#pragma once

#include "history/HistoryFormat.h"
#include "scan/Scanner.h"

#include <atomic>
#include <cstdint>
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

    // The store in aFolder (empty: DefaultFolder()), its files taking at most aMaxBytes in all.
    explicit TScanHistory(std::string aFolder = {}, std::uint64_t aMaxBytes = kMaxBytes);
    // LocalAppDataPath() + "/Quarvel/history" ("\" on Windows); empty when the system tells no
    // data folder.
    static std::string DefaultFolder();
    const std::string& Folder() const { return FFolder; }
    // The current time as Save records it: seconds since 1970-01-01 00:00 UTC.
    static std::int64_t NowUtcSeconds();

    // While off, Save keeps nothing (and succeeds); reading and Clear work as ever.
    void SetEnabled(bool aEnabled) { FEnabled = aEnabled; }
    bool Enabled() const { return FEnabled; }

    // Saves the finished scan aScan, stamped aTime, then applies the retention. False, with the
    // reason in aError, when the scan is not finished or the file cannot be written (the history
    // is as before then) or is bigger than the size cap alone.
    bool Save(const TScanner& aScan, std::int64_t aTime, std::string& aError);
    // The same for a scan given by its parts: aInfo's Path, SizeLimit, Time and counts (its
    // Total and FolderCount are taken from aFolders). aSavedName: the new file's name.
    bool Save(TSavedScanInfo aInfo, const TFolderTree& aFolders, std::string& aError,
              std::string* aSavedName = nullptr);

    // The saved scans of the folder key aPath, every size limit, newest first (equal times: the
    // one saved last first). Damaged and foreign files are left out and added to aSkipped.
    std::vector<TSavedScanInfo> List(std::string_view aPath, std::vector<THistorySkipped>* aSkipped = nullptr) const;
    // The newest saved scan of aPath with the size limit aSizeLimit.
    std::optional<TSavedScanInfo> Latest(std::string_view aPath, std::int64_t aSizeLimit,
                                         std::vector<THistorySkipped>* aSkipped = nullptr) const;
    // Every saved scan, newest first.
    std::vector<TSavedScanInfo> ListAll(std::vector<THistorySkipped>* aSkipped = nullptr) const;
    // Reads the saved scan that a list gave; nullptr with the reason in aError when it has gone
    // or is damaged (a damaged one is logged too).
    std::shared_ptr<const TSavedScan> Load(const TSavedScanInfo& aInfo, std::string& aError) const;

    // "Clear history": removes every saved scan (and leftovers of interrupted saves), those of
    // the stores of other machines (OtherMachine) included; files that are not the store's stay.
    // False with the reason in aError when one could not be removed.
    bool Clear(std::string& aError);

    // The store, inside this one's folder, of the scans made on the machine aHost and opened here
    // (an empty aHost: on a machine the scans do not name), so that they are compared with each
    // other and never with this machine's scans of the same path. Its switch is this store's.
    std::unique_ptr<TScanHistory> OtherMachine(std::string_view aHost) const;

    // Applies the retention as of aNow (seconds, UTC); Save calls it. aKeep: a file that stays
    // (the one just saved).
    void ApplyRetention(std::int64_t aNow, const std::string& aKeep = {});

private:
    std::string FFolder;
    std::uint64_t FMaxBytes = kMaxBytes;
    std::atomic<bool> FEnabled{true};
};
