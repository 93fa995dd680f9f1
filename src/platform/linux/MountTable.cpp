// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/MountTable.h"

#include "platform/FileUtil.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

bool StartsWith(std::string_view aText, std::string_view aPrefix) { return aText.substr(0, aPrefix.size()) == aPrefix; }

// True if aPath is aDir or lies below it (whole components).
bool IsUnder(std::string_view aPath, std::string_view aDir)
{
    if (aDir == "/")
        return !aPath.empty() && aPath[0] == '/';
    return StartsWith(aPath, aDir) && (aPath.size() == aDir.size() || aPath[aDir.size()] == '/');
}

std::string Unescape(std::string_view aField)
{
    const auto oct = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(aField.size());
    for (std::size_t i = 0; i < aField.size(); ++i) {
        if (aField[i] == '\\' && i + 3 < aField.size() && oct(aField[i + 1]) && oct(aField[i + 2]) &&
            oct(aField[i + 3])) {
            const int v = (aField[i + 1] - '0') * 64 + (aField[i + 2] - '0') * 8 + (aField[i + 3] - '0');
            if (v <= 0xFF) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += aField[i];
    }
    return out;
}

std::vector<std::string_view> SplitBlanks(std::string_view aLine)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < aLine.size()) {
        while (i < aLine.size() && (aLine[i] == ' ' || aLine[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < aLine.size() && aLine[i] != ' ' && aLine[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(aLine.substr(start, i - start));
    }
    return fields;
}

bool ParseUnsigned(std::string_view aText, unsigned& aOut)
{
    if (aText.empty() || aText.size() > 9)
        return false;
    unsigned v = 0;
    for (const char c : aText) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    aOut = v;
    return true;
}

// The comma-separated options of a mount ("rw,subvol=/@home").
std::vector<std::string_view> SplitOptions(std::string_view aOptions)
{
    std::vector<std::string_view> options;
    std::size_t pos = 0;
    while (pos <= aOptions.size()) {
        std::size_t comma = aOptions.find(',', pos);
        if (comma == std::string_view::npos)
            comma = aOptions.size();
        options.push_back(aOptions.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return options;
}

bool HasOption(std::string_view aOptions, std::string_view aName)
{
    const std::vector<std::string_view> options = SplitOptions(aOptions);
    return std::find(options.begin(), options.end(), aName) != options.end();
}

// The value of option aName ("/@home" for "subvol" in "rw,subvol=/@home"); "" if not set.
std::string OptionValue(std::string_view aOptions, std::string_view aName)
{
    for (const std::string_view option : SplitOptions(aOptions))
        if (option.size() > aName.size() && option.substr(0, aName.size()) == aName && option[aName.size()] == '=')
            return std::string(option.substr(aName.size() + 1));
    return {};
}

// File systems that describe the kernel, devices or processes, never user data.
constexpr std::array<std::string_view, 27> kPseudoTypes = {
    "proc",     "sysfs",    "devtmpfs",  "devpts",    "cgroup",  "cgroup2", "securityfs",  "debugfs", "tracefs",
    "configfs", "fusectl",  "mqueue",    "hugetlbfs", "pstore",  "bpf",     "binfmt_misc", "autofs",  "rpc_pipefs",
    "nsfs",     "efivarfs", "selinuxfs", "nfsd",      "overlay", "aufs",    "fuse",        "tmpfs",   "ramfs"};
// Disc and image file systems: an optical drive or a mounted image is not a drive to scan.
constexpr std::array<std::string_view, 6> kImageTypes = {"iso9660", "udf", "squashfs", "erofs", "cramfs", "romfs"};
constexpr std::array<std::string_view, 11> kNetworkTypes = {"nfs", "nfs4", "cifs",      "smb3",  "smbfs", "ncpfs",
                                                            "afs", "ceph", "glusterfs", "davfs", "9p"};
// FUSE file systems that reach another computer.
constexpr std::array<std::string_view, 14> kNetworkFuse = {"sshfs",   "rclone",    "s3fs",      "davfs2",   "curlftpfs",
                                                           "gcsfuse", "glusterfs", "ceph-fuse", "smbnetfs", "goofys",
                                                           "afpfs",   "webdavfs",  "juicefs",   "gvfs-smb"};
// Local storage whose source names no device: a ZFS dataset ("pool/home"), a multi-device
// bcachefs or btrfs, an encrypted folder stacked on a local disk.
constexpr std::array<std::string_view, 4> kLocalTypes = {"zfs", "btrfs", "bcachefs", "ecryptfs"};

template <std::size_t N>
bool OneOf(std::string_view aValue, const std::array<std::string_view, N>& aSet)
{
    return std::find(aSet.begin(), aSet.end(), aValue) != aSet.end();
}

// Where the system keeps its own mounts: no file system there that is not on a block device is
// a user's drive (the removable-media folder under /run excepted).
bool IsSystemLocation(const std::string& aMountPoint)
{
    if (IsUnder(aMountPoint, "/run/media"))
        return false;
    for (const char* dir : {"/proc", "/sys", "/dev", "/run"})
        if (IsUnder(aMountPoint, dir))
            return true;
    return false;
}

// Trees that package and container managers fill with mounts of their own (one per snap, image
// or container), even from block devices.
bool IsManagedStore(const std::string& aMountPoint)
{
    for (const char* dir : {"/snap", "/var/snap", "/var/lib/docker", "/var/lib/containers", "/var/lib/kubelet"})
        if (IsUnder(aMountPoint, dir))
            return true;
    return false;
}

bool IsMediaLocation(const std::string& aMountPoint)
{
    return IsUnder(aMountPoint, "/media") || IsUnder(aMountPoint, "/run/media");
}

// A FUSE source of the form [user@]host:path names another computer (sshfs, and the like).
bool IsRemoteSource(std::string_view aSource)
{
    const std::size_t colon = aSource.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string_view host = aSource.substr(0, colon);
    return host.find_first_of("/=") == std::string_view::npos;
}

// The kind by file system and source alone; "/" is settled by the caller.
TDriveKind KindOf(const TMountEntry& aEntry, bool aRemovableDevice)
{
    const std::string& type = aEntry.FsType;
    if (OneOf(type, kImageTypes))
        return TDriveKind::dkUnknown;
    // A mount backed by a block device is a drive wherever it is mounted (/boot, /boot/efi, ...).
    if (StartsWith(aEntry.Source, "/dev/") && !OneOf(type, kPseudoTypes) && !StartsWith(type, "fuse.")) {
        if (IsManagedStore(aEntry.MountPoint))
            return TDriveKind::dkUnknown;
        if (StartsWith(aEntry.Source, "/dev/loop") && aEntry.ReadOnly())
            return TDriveKind::dkUnknown; // a read-only image
        if (StartsWith(aEntry.Source, "/dev/zram") || StartsWith(aEntry.Source, "/dev/ram"))
            return TDriveKind::dkRamDisk;
        return aRemovableDevice || IsMediaLocation(aEntry.MountPoint) ? TDriveKind::dkRemovable : TDriveKind::dkFixed;
    }
    if (IsSystemLocation(aEntry.MountPoint) || IsManagedStore(aEntry.MountPoint))
        return TDriveKind::dkUnknown;
    if (OneOf(type, kNetworkTypes))
        return TDriveKind::dkNetwork;
    if (type == "fuse" || StartsWith(type, "fuse.")) {
        const bool networkType = StartsWith(type, "fuse.") && OneOf(std::string_view(type).substr(5), kNetworkFuse);
        return networkType || IsRemoteSource(aEntry.Source) ? TDriveKind::dkNetwork : TDriveKind::dkUnknown;
    }
    if (type == "tmpfs" || type == "ramfs") {
        // A read-only tmpfs only masks a folder (containers, sandboxes); nobody keeps files there.
        return aEntry.ReadOnly() ? TDriveKind::dkUnknown : TDriveKind::dkRamDisk;
    }
    return OneOf(type, kLocalTypes) ? TDriveKind::dkFixed : TDriveKind::dkUnknown;
}

} // namespace

bool TMountEntry::ReadOnly() const { return HasOption(MountOptions, "ro") || HasOption(SuperOptions, "ro"); }

std::vector<TMountEntry> ParseMountInfo(std::string_view aText)
{
    std::vector<TMountEntry> result;
    std::size_t pos = 0;
    while (pos < aText.size()) {
        std::size_t eol = aText.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = aText.size();
        const std::vector<std::string_view> f = SplitBlanks(aText.substr(pos, eol - pos));
        pos = eol + 1;
        // id parent major:minor root mountpoint options [optional fields...] - fstype source superoptions
        if (f.size() < 9)
            continue;
        const auto dash = std::find(f.begin() + 6, f.end(), std::string_view("-"));
        if (dash == f.end() || f.end() - dash < 3)
            continue;
        const std::string_view devno = f[2];
        const std::size_t colon = devno.find(':');
        TMountEntry e;
        if (colon == std::string_view::npos || !ParseUnsigned(devno.substr(0, colon), e.Major) ||
            !ParseUnsigned(devno.substr(colon + 1), e.Minor))
            continue;
        e.Root = Unescape(f[3]);
        e.MountPoint = Unescape(f[4]);
        if (e.MountPoint.empty() || e.MountPoint[0] != '/')
            continue;
        e.MountOptions = std::string(f[5]);
        e.FsType = Unescape(dash[1]);
        e.Source = Unescape(dash[2]);
        if (f.end() - dash > 3)
            e.SuperOptions = std::string(dash[3]);
        result.push_back(std::move(e));
    }
    return result;
}

TDriveKind ClassifyMount(const TMountEntry& aEntry, bool aRemovableDevice)
{
    const TDriveKind kind = KindOf(aEntry, aRemovableDevice);
    // The root is always a drive: a container's overlay, a live system's tmpfs, a ZFS or NFS root.
    if (aEntry.MountPoint == "/" && kind == TDriveKind::dkUnknown)
        return TDriveKind::dkFixed;
    return kind;
}

std::vector<TDriveMount> SelectDriveMounts(const std::vector<TMountEntry>& aEntries, const TMountProbe& aProbe)
{
    // Later mounts on the same point hide the earlier ones.
    std::map<std::string, const TMountEntry*> visible;
    for (const TMountEntry& e : aEntries)
        visible[e.MountPoint] = &e;
    // A table without "/" (a process in a chroot) still has a root to list.
    TMountEntry root;
    root.MountPoint = "/";
    root.Root = "/";
    visible.emplace("/", &root);

    struct TCandidate {
        const TMountEntry* Entry;
        TDriveKind Kind;
    };
    // A file system is one entry, whatever it is mounted as; each btrfs subvolume is one of its own.
    using TKey = std::tuple<unsigned, unsigned, std::string>;
    std::map<TKey, TCandidate> byDevice;
    for (const auto& [point, e] : visible) {
        const bool removable = StartsWith(e->Source, "/dev/") && aProbe.IsRemovable && aProbe.IsRemovable(*e);
        const TDriveKind kind = ClassifyMount(*e, removable);
        if (kind == TDriveKind::dkUnknown)
            continue;
        // (A share's mount point is always a folder; asking could block on a server that is gone.)
        if (kind != TDriveKind::dkNetwork && point != "/" && aProbe.IsDirectory && !aProbe.IsDirectory(point))
            continue;
        // One entry per device: the mount of the whole file system if there is one, else the
        // shortest mount point (the map is in mount-point order, so the first wins a tie); "/"
        // stays whatever else mounts its device.
        const TKey key{e->Major, e->Minor,
                       e->FsType == "btrfs" ? OptionValue(e->SuperOptions, "subvol") : std::string()};
        auto it = byDevice.find(key);
        if (it == byDevice.end()) {
            byDevice.emplace(key, TCandidate{e, kind});
        } else if (it->second.Entry->MountPoint != "/" && it->second.Entry->Root != "/" && e->Root == "/") {
            it->second = TCandidate{e, kind};
        }
    }
    std::vector<TDriveMount> result;
    result.reserve(byDevice.size());
    for (const auto& [key, c] : byDevice)
        result.push_back(TDriveMount{*c.Entry, c.Kind});
    std::sort(result.begin(), result.end(),
              [](const TDriveMount& a, const TDriveMount& b) { return a.Entry.MountPoint < b.Entry.MountPoint; });
    return result;
}

const TMountEntry* FindMountOf(const std::vector<TMountEntry>& aEntries, const std::string& aAbsolutePath)
{
    const TMountEntry* best = nullptr;
    for (const TMountEntry& e : aEntries) {
        if (!IsUnder(aAbsolutePath, e.MountPoint))
            continue;
        // Longer mount points win; on a tie the later mount hides the earlier.
        if (best == nullptr || e.MountPoint.size() >= best->MountPoint.size())
            best = &e;
    }
    return best;
}

TDriveInfo DescribeMount(const TMountEntry& aEntry, TDriveKind aKind, const TDriveFacts& aFacts)
{
    TDriveInfo info;
    if (aKind == TDriveKind::dkUnknown)
        return info;
    TMountSizes sizes;
    if (!aFacts.Sizes || !aFacts.Sizes(aEntry.MountPoint, sizes) || sizes.Total <= 0)
        return info;
    const std::string label = aFacts.Label ? aFacts.Label(aEntry) : std::string();
    info.Caption = (label.empty() ? std::string() : label + " ") + "(" + aEntry.MountPoint + ")";
    info.Path = aEntry.MountPoint;
    info.TotalSpace = sizes.Total;
    info.FreeSpace = sizes.Free;
    info.UsedSpace = sizes.Used;
    info.UsedInodes = sizes.UsedInodes;
    info.Kind = aKind;
    return info;
}

std::string DecodeLabelName(std::string_view aName)
{
    std::string out;
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < aName.size(); ++i) {
        if (aName[i] == '\\' && i + 3 < aName.size() && aName[i + 1] == 'x' && hex(aName[i + 2]) >= 0 &&
            hex(aName[i + 3]) >= 0) {
            out += static_cast<char>(hex(aName[i + 2]) * 16 + hex(aName[i + 3]));
            i += 3;
        } else {
            out += aName[i];
        }
    }
    return out;
}

namespace {

// The block device number of a mount: its own, or for file systems that report an anonymous
// number (btrfs, FUSE block devices) the one of the device node it was mounted from.
bool BlockDevice(const TMountEntry& aEntry, dev_t& aDev)
{
    struct stat st {};
    if (StartsWith(aEntry.Source, "/dev/") && ::stat(aEntry.Source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
        aDev = st.st_rdev;
        return true;
    }
    if (aEntry.Major != 0) {
        aDev = makedev(aEntry.Major, aEntry.Minor);
        return true;
    }
    return false;
}

// A sysfs flag file's text; "" if it cannot be read.
std::string ReadFlag(const std::string& aPath)
{
    std::string text;
    return ReadSmallFile(aPath, text, 4096) ? std::string() : text;
}

bool SystemIsRemovable(const TMountEntry& aEntry)
{
    dev_t dev{};
    if (!BlockDevice(aEntry, dev))
        return false;
    const std::string base = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    // A partition keeps the flag in its disk's folder, one level up.
    std::string flag = ReadFlag(base + "/removable");
    if (flag.empty())
        flag = ReadFlag(base + "/../removable");
    return !flag.empty() && flag[0] == '1';
}

std::string SystemLabel(const TMountEntry& aEntry)
{
    dev_t dev{};
    if (!BlockDevice(aEntry, dev))
        return {};
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (dir == nullptr)
        return {};
    std::string label;
    while (const dirent* ent = ::readdir(dir)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), ent->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
            label = DecodeLabelName(name);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

// statvfs can block for a long time on a network share whose server is gone; the answer is
// awaited for a bounded time and the share is left out when it does not come.
bool SystemSizes(const std::string& aMountPoint, TMountSizes& aSizes)
{
    struct TState {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        bool Ok = false;
        struct statvfs Vfs {};
    };
    auto state = std::make_shared<TState>();
    try {
        std::thread([state, aMountPoint] {
            struct statvfs vfs {};
            const bool ok = ::statvfs(aMountPoint.c_str(), &vfs) == 0;
            std::lock_guard lock(state->Lock);
            state->Ok = ok;
            state->Vfs = vfs;
            state->Finished = true;
            state->Done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false; // no thread to ask with: the sizes stay unknown, as for a share that hangs
    }
    std::unique_lock lock(state->Lock);
    if (!state->Done.wait_for(lock, std::chrono::seconds(3), [&] { return state->Finished; }) || !state->Ok)
        return false;
    const auto clamp = [](unsigned long long aBlocks, unsigned long long aSize) -> std::int64_t {
        constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
        if (aSize != 0 && aBlocks > kMax / aSize)
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(aBlocks * aSize);
    };
    const unsigned long long unit = state->Vfs.f_frsize != 0 ? state->Vfs.f_frsize : state->Vfs.f_bsize;
    aSizes.Total = clamp(state->Vfs.f_blocks, unit);
    aSizes.Free = clamp(state->Vfs.f_bavail, unit);
    aSizes.Used = clamp(state->Vfs.f_blocks - std::min(state->Vfs.f_bfree, state->Vfs.f_blocks), unit);
    // File systems without a fixed number of inodes (btrfs, vfat, many network ones) report none.
    aSizes.UsedInodes =
        state->Vfs.f_files == 0 ? 0 : clamp(state->Vfs.f_files - std::min(state->Vfs.f_ffree, state->Vfs.f_files), 1);
    return true;
}

} // namespace

TMountProbe SystemMountProbe()
{
    TMountProbe p;
    p.IsRemovable = SystemIsRemovable;
    p.IsDirectory = [](const std::string& aPath) {
        struct stat st {};
        return ::stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    return p;
}

TDriveFacts SystemDriveFacts()
{
    TDriveFacts f;
    f.Sizes = SystemSizes;
    f.Label = SystemLabel;
    return f;
}
