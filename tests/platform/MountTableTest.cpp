// SPDX-License-Identifier: GPL-3.0-or-later
// Which mounts are drives, on real-world mount tables.
#include "platform/linux/MountTable.h"
#include "engine/drives/DriveList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A desktop with a USB stick, network shares, FUSE, snaps, a bind mount, a disc and RAM disks.
constexpr const char* kDesktop =
    "21 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "22 21 0:20 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "23 21 0:21 / /sys rw,nosuid shared:2 - sysfs sysfs rw\n"
    "25 21 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8M\n"
    "26 25 0:23 / /dev/shm rw,nosuid,nodev shared:9 - tmpfs tmpfs rw\n"
    "27 21 0:24 / /run rw,nosuid,nodev shared:10 - tmpfs tmpfs rw,size=1617652k,mode=755\n"
    "30 21 8:1 / /boot/efi rw,relatime shared:3 - vfat /dev/sda1 rw,fmask=0077\n"
    "31 21 8:3 / /home rw,relatime shared:4 - ext4 /dev/sda3 rw\n"
    "32 21 0:25 / /tmp rw,nosuid,nodev shared:5 - tmpfs tmpfs rw\n"
    "40 27 8:17 / /media/ann/My\\040Stick rw,nosuid,nodev,relatime shared:20 - vfat /dev/sdb1 rw,uid=1000\n"
    "41 27 0:50 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:21 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "42 21 0:51 / /mnt/nas rw,relatime shared:22 - nfs4 nas:/export/data rw,vers=4.2\n"
    "43 21 0:52 / /mnt/win rw,relatime shared:23 - cifs //server/share rw,vers=3.0\n"
    "44 21 0:53 / /home/ann/remote rw,nosuid,nodev,relatime shared:24 - fuse.sshfs ann@host:/srv rw\n"
    "45 21 7:0 / /snap/core/123 ro,nodev,relatime shared:25 - squashfs /dev/loop0 ro\n"
    "46 21 8:3 /ann/shared /srv/shared rw,relatime shared:4 - ext4 /dev/sda3 rw\n"
    "47 21 11:0 / /media/cdrom ro,nosuid - iso9660 /dev/sr0 ro\n"
    "48 21 0:60 / /mnt/ntfs rw,relatime - fuseblk /dev/sdc1 rw,user_id=0,allow_other\n"
    "49 21 0:61 / /mnt/ram rw,relatime - ramfs ramfs rw\n"
    "50 21 252:0 / /mnt/zram rw - ext4 /dev/zram0 rw\n"
    "51 22 0:62 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
    "52 21 7:1 / /mnt/image ro - ext4 /dev/loop1 rw\n"
    "53 21 7:2 / /mnt/rw\\134image rw - ext4 /dev/loop2 rw\n"
    "54 21 0:63 / /mnt/sandbox ro,nosuid - tmpfs none ro,size=4k\n";

// A container: overlay root, files and folders bound in from the host's disk.
constexpr const char* kContainer =
    "600 500 0:120 / / rw,relatime master:300 - overlay overlay "
    "rw,lowerdir=/var/lib/docker/overlay2/l/A:/var/lib/docker/overlay2/l/B,upperdir=/x,workdir=/y\n"
    "601 600 0:123 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw\n"
    "602 600 0:124 / /dev rw,nosuid - tmpfs tmpfs rw,size=65536k,mode=755\n"
    "610 600 254:1 /var/lib/docker/containers/abc/resolv.conf /etc/resolv.conf rw,relatime - ext4 /dev/vda1 rw\n"
    "611 600 254:1 /var/lib/docker/containers/abc/hostname /etc/hostname rw,relatime - ext4 /dev/vda1 rw\n"
    "612 600 254:1 /home/user/project /work rw,relatime - ext4 /dev/vda1 rw\n"
    "613 600 254:1 /home/user/data /data rw,relatime - ext4 /dev/vda1 rw\n";

// One device mounted twice, a mount hidden by a later one on the same point, btrfs subvolumes.
constexpr const char* kDuplicates =
    "30 1 0:27 /@ / rw - btrfs /dev/nvme0n1p2 rw,subvol=/@\n"
    "31 30 0:27 /@home /home rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "38 30 0:27 /@home /srv/home-again rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "39 30 0:27 /@home/ann/music /srv/music rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "32 30 8:17 / /mnt/b rw - ext4 /dev/sdb1 rw\n"
    "33 30 8:17 / /mnt/a rw - ext4 /dev/sdb1 rw\n"
    "34 30 8:33 / /mnt/c rw - ext4 /dev/sdc1 rw\n"
    "35 30 8:49 / /mnt/c rw - xfs /dev/sdd1 rw\n"
    "36 30 8:65 /sub /mnt/part rw - ext4 /dev/sde1 rw\n"
    "37 30 8:65 / /mnt/whole rw - ext4 /dev/sde1 rw\n";

// Gives SelectDriveMounts fixed answers instead of looking at the machine. Only a mount whose
// source is /dev/sdc1 counts as removable, so the desktop's fuseblk mount on /mnt/ntfs is
// removable. Every path counts as a folder except those that start with "/etc/", so the
// container's binds of /etc/resolv.conf and /etc/hostname are treated as files.
TMountProbe Probe()
{
    TMountProbe p;
    // rfind with a start of 0 can only match at position 0, which makes it a starts-with test:
    // "/etc/hostname" gives 0 and so is not a folder, while "/work/etc/x" is a folder.
    p.IsRemovable = [](const TMountEntry& e) { return e.Source == "/dev/sdc1"; };
    p.IsDirectory = [](const std::string& aPath) { return aPath.rfind("/etc/", 0) != 0; };
    return p;
}

// Reduces each selected mount to its mount point and kind, in the order SelectDriveMounts returns
// them, so a comparison with an expected vector checks the order as well as the contents.
std::vector<std::pair<std::string, TDriveKind>> Drives(const char* aTable)
{
    std::vector<std::pair<std::string, TDriveKind>> out;
    for (const auto& d : SelectDriveMounts(ParseMountInfo(aTable), Probe()))
        out.emplace_back(d.Entry.MountPoint, d.Kind);
    return out;
}

using K = TDriveKind;

} // namespace

// The octal escapes \040, \011 and \134 decode to a blank, a tab and a backslash, in the mount
// point and in the source alike. The optional fields "shared:1 master:2" before the "-" separator
// are passed over, and "8:17" splits into Major 8 and Minor 17.
TEST(MountTable, ParsesFieldsAndEscapes)
{
    const auto entries = ParseMountInfo(
        "40 27 8:17 / /media/a\\040b\\011c\\134d rw,nosuid shared:1 master:2 - vfat /dev/sdb\\0401 rw,uid=1000\n"
        "41 27 8:18 / /x\\8\\777\\04 rw - ext4 /dev/sdb2\n");
    // The second line has a file system type and a source but no super options, and it is still
    // kept.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].Major, 8U);
    EXPECT_EQ(entries[0].Minor, 17U);
    EXPECT_EQ(entries[0].Root, "/");
    EXPECT_EQ(entries[0].MountPoint, "/media/a b\tc\\d");
    EXPECT_EQ(entries[0].MountOptions, "rw,nosuid");
    EXPECT_EQ(entries[0].FsType, "vfat");
    EXPECT_EQ(entries[0].Source, "/dev/sdb 1");
    EXPECT_EQ(entries[0].SuperOptions, "rw,uid=1000");
    // Escapes that are not three octal digits of a byte stay as written.
    EXPECT_EQ(entries[1].MountPoint, "/x\\8\\777\\04");
    // Missing super options give an empty string. A line with nothing at all after the separator
    // is dropped instead, as the next test shows.
    EXPECT_EQ(entries[1].SuperOptions, "");
}

// Each bad line is dropped on its own and does not stop the parse: of the eight lines only "/ok"
// survives. It is read even without a final newline, and empty input gives no entries.
TEST(MountTable, SkipsMalformedLines)
{
    const auto entries = ParseMountInfo("\n"
                                        "garbage\n"
                                        "1 2 8:1 / /a rw ext4 /dev/sda1 rw\n"         // no separator
                                        "1 2 8:x / /b rw - ext4 /dev/sda1 rw\n"       // bad device number
                                        "1 2 8:1 / relative rw - ext4 /dev/sda1 rw\n" // not an absolute mount point
                                        "1 2 8:1 / /c - ext4 /dev/sda1 rw\n"     // too few fields before the separator
                                        "1 2 8:1 / /d rw -\n"                    // nothing after the separator
                                        "1 2 8:1 / /ok rw - ext4 /dev/sda1 rw"); // no final newline
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].MountPoint, "/ok");
    EXPECT_TRUE(ParseMountInfo("").empty());
}

TEST(MountTable, DesktopDrives)
{
    // The list comes out sorted by mount point, not in table order: /home/ann/remote (entry 44)
    // comes before /mnt/win (entry 43). The table's other mounts are not listed: proc, sysfs,
    // devtmpfs, /dev/shm, /run, gvfs, the snap squashfs, the bind of /ann/shared, the disc,
    // binfmt_misc, the read-only loop image and the read-only tmpfs. The stick on /dev/sdb1 is
    // removable although Probe names only /dev/sdc1.
    const std::vector<std::pair<std::string, TDriveKind>> want = {
        {"/", K::dkFixed},
        {"/boot/efi", K::dkFixed},
        {"/home", K::dkFixed},
        {"/home/ann/remote", K::dkNetwork},
        {"/media/ann/My Stick", K::dkRemovable},
        {"/mnt/nas", K::dkNetwork},
        {"/mnt/ntfs", K::dkRemovable},
        {"/mnt/ram", K::dkRamDisk},
        {"/mnt/rw\\image", K::dkFixed},
        {"/mnt/win", K::dkNetwork},
        {"/mnt/zram", K::dkRamDisk},
        {"/tmp", K::dkRamDisk},
    };
    EXPECT_EQ(Drives(kDesktop), want);
}

// One mount of each kind, each alone under an ext4 root: whether it is listed, and as what.
TEST(MountTable, EachKindOfMount)
{
    struct TCase {
        const char* Line; // mountinfo fields from the mount point on
        TDriveKind Kind;  // dkUnknown: not listed
    };
    // Each line must start with the mount point followed by a blank, because the loop below cuts
    // the mount point off at the first blank.
    const TCase cases[] = {
        // Block devices, wherever they are mounted.
        {"/boot rw - ext4 /dev/sda1 rw", K::dkFixed},
        {"/boot/efi rw - vfat /dev/nvme0n1p1 rw,fmask=0077", K::dkFixed},
        {"/run/timeshift/backup rw - btrfs /dev/sda2 rw,subvol=/", K::dkFixed},
        {"/srv/data rw - xfs /dev/mapper/vg-data rw", K::dkFixed},
        {"/mnt/pool rw - bcachefs /dev/sdb:/dev/sdc rw", K::dkFixed},
        // Local storage named without a device.
        {"/home rw - zfs rpool/USERDATA/home rw,xattr,posixacl", K::dkFixed},
        {"/srv/tank rw - zfs tank/media rw", K::dkFixed},
        {"/mnt/bcache rw - bcachefs 8c1e5fd2-0ab4-4cc4-8d3c-7b5a5a4c3a12 rw", K::dkFixed},
        {"/home/ann rw - ecryptfs /home/.ecryptfs/ann/.Private rw,ecryptfs_sig=0123", K::dkFixed},
        // Other computers.
        {"/mnt/nas rw - nfs nas:/export rw,vers=3", K::dkNetwork},
        {"/mnt/nas4 rw - nfs4 nas:/export rw,vers=4.2", K::dkNetwork},
        {"/mnt/win rw - cifs //server/share rw", K::dkNetwork},
        {"/mnt/smb rw - smb3 //server/share rw", K::dkNetwork},
        {"/home/ann/remote rw - fuse.sshfs ann@host:/srv rw,user_id=1000", K::dkNetwork},
        {"/home/ann/old-sshfs rw - fuse ann@host:/srv rw,user_id=1000", K::dkNetwork},
        {"/home/ann/gdrive rw - fuse.rclone gdrive: rw,user_id=1000", K::dkNetwork},
        // Pseudo file systems, images and what the system and its managers mount for themselves.
        {"/proc rw - proc proc rw", K::dkUnknown},
        {"/sys/fs/cgroup rw - cgroup2 cgroup2 rw", K::dkUnknown},
        {"/dev/shm rw - tmpfs tmpfs rw", K::dkUnknown},
        {"/run/user/1000 rw - tmpfs tmpfs rw,mode=700", K::dkUnknown},
        {"/run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw", K::dkUnknown},
        {"/run/user/1000/doc rw - fuse.portal portal rw", K::dkUnknown},
        {"/var/lib/lxcfs rw - fuse.lxcfs lxcfs rw", K::dkUnknown},
        {"/mnt/merged rw - fuse.mergerfs /mnt/a:/mnt/b rw", K::dkUnknown},
        {"/var/lib/docker/overlay2/abc/merged rw - overlay overlay rw,lowerdir=/a", K::dkUnknown},
        {"/var/lib/docker/devicemapper/mnt/abc rw - xfs /dev/mapper/docker-253:0-1-abc rw", K::dkUnknown},
        {"/snap/core22/1033 ro - squashfs /dev/loop3 ro", K::dkUnknown},
        {"/media/cdrom ro - iso9660 /dev/sr0 ro", K::dkUnknown},
        {"/mnt/tmpfs-mask ro - tmpfs none ro,size=4k", K::dkUnknown},
    };
    for (const TCase& c : cases) {
        // Every case sits under the same ext4 root with device 0:99 and root "/". For example, the
        // nfs case becomes "2 1 0:99 / /mnt/nas rw - nfs nas:/export rw,vers=3", so whether it is
        // listed depends only on the case's own fields.
        const std::string table = std::string("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n2 1 0:99 / ") + c.Line + "\n";
        const auto drives = SelectDriveMounts(ParseMountInfo(table), Probe());
        ASSERT_FALSE(drives.empty()) << c.Line;
        // The root must come first, so that the search below cannot mistake it for the case's
        // mount.
        EXPECT_EQ(drives[0].Entry.MountPoint, "/") << c.Line;
        // The mount point is the text before the first blank: "/boot/efi rw - vfat ..." gives
        // "/boot/efi".
        const std::string point(c.Line, std::string_view(c.Line).find(' '));
        const auto it = std::find_if(drives.begin(), drives.end(),
                                     [&](const TDriveMount& d) { return d.Entry.MountPoint == point; });
        if (c.Kind == K::dkUnknown) {
            EXPECT_EQ(it, drives.end()) << c.Line;
        } else {
            ASSERT_NE(it, drives.end()) << c.Line;
            EXPECT_EQ(it->Kind, c.Kind) << c.Line;
        }
    }
}

// "/" is listed whatever it is: a container's overlay, a rootless container, a live system, a
// diskless machine, a root that is missing from the table.
TEST(MountTable, RootIsNeverMissing)
{
    // The last two tables have no "/" line at all, only /proc or nothing, and a root is still
    // listed as a fixed drive. An nfs4 root is the one case listed as a network drive.
    const std::pair<const char*, TDriveKind> cases[] = {
        {"1 0 0:120 / / rw - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n", K::dkFixed},
        {"1 0 0:40 / / rw - fuse.fuse-overlayfs fuse-overlayfs rw,user_id=0\n", K::dkFixed},
        {"1 0 0:41 / / ro - tmpfs tmpfs ro\n", K::dkFixed},
        {"1 0 0:42 / / rw - zfs rpool/ROOT/ubuntu rw\n", K::dkFixed},
        {"1 0 0:43 / / rw - nfs4 server:/roots/pc7 rw\n", K::dkNetwork},
        {"1 0 0:44 / / rw - virtiofs myfs rw\n", K::dkFixed},
        {"2 1 0:21 / /proc rw - proc proc rw\n", K::dkFixed},
        {"", K::dkFixed},
    };
    for (const auto& [table, kind] : cases) {
        const auto drives = SelectDriveMounts(ParseMountInfo(table), Probe());
        // Exactly one drive: besides the root, /proc in the seventh case is not listed either.
        ASSERT_EQ(drives.size(), 1U) << table;
        EXPECT_EQ(drives[0].Entry.MountPoint, "/") << table;
        EXPECT_EQ(drives[0].Kind, kind) << table;
    }
}

TEST(MountTable, ContainerAndDuplicateDrives)
{
    // In the container, the overlay root is listed, and the two /etc binds are dropped as files by
    // Probe. Of the two folders bound from /dev/vda1 (254:1), only /data is listed. In
    // kDuplicates, /mnt/b and /mnt/a share 8:17 and only /mnt/a is kept. /mnt/part (root /sub)
    // loses to /mnt/whole (root /) on 8:65, and /srv/home-again and /srv/music repeat the /@home
    // subvolume.
    EXPECT_EQ(Drives(kContainer),
              (std::vector<std::pair<std::string, TDriveKind>>{{"/", K::dkFixed}, {"/data", K::dkFixed}}));
    // Each btrfs subvolume is a drive; a second mount of a subvolume is not.
    EXPECT_EQ(Drives(kDuplicates),
              (std::vector<std::pair<std::string, TDriveKind>>{{"/", K::dkFixed},
                                                               {"/home", K::dkFixed},
                                                               {"/mnt/a", K::dkFixed},
                                                               {"/mnt/c", K::dkFixed},
                                                               {"/mnt/whole", K::dkFixed}}));
    const auto entries = ParseMountInfo(kDuplicates);
    const auto drives = SelectDriveMounts(entries, Probe());
    // Index 3 is /mnt/c in the sorted list above. The xfs mount listed later in the table on the
    // same point is the one kept.
    EXPECT_EQ(drives[3].Entry.FsType, "xfs"); // the mount on top
}

TEST(MountTable, FindsTheMountThatHoldsAPath)
{
    const auto entries = ParseMountInfo(kDesktop);
    // The match is whole path components under the longest mount point: "/homework" falls to "/",
    // not "/home", and "/home/ann/remotely" falls to "/home", not "/home/ann/remote". Look-ups use
    // the decoded mount point with its blank.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/home", "/home"},
        {"/homework", "/"},
        {"/home/ann/remote/docs/a.txt", "/home/ann/remote"},
        {"/home/ann/remotely", "/home"},
        {"/media/ann/My Stick/DCIM", "/media/ann/My Stick"},
        {"/proc/self", "/proc"},
    };
    for (const auto& [path, mount] : cases) {
        const TMountEntry* e = FindMountOf(entries, path);
        ASSERT_NE(e, nullptr) << path;
        EXPECT_EQ(e->MountPoint, mount) << path;
    }
    const auto dup = ParseMountInfo(kDuplicates);
    // With two mounts on /mnt/c, the later one (xfs) is the one found.
    EXPECT_EQ(FindMountOf(dup, "/mnt/c/x")->FsType, "xfs");
    // An empty table finds nothing, not even for "/".
    EXPECT_EQ(FindMountOf(ParseMountInfo(""), "/"), nullptr);
}

TEST(MountTable, DescribesAMount)
{
    const auto entries = ParseMountInfo(kDesktop);
    TDriveFacts facts;
    // The sizes callback fails for /mnt/nas and gives a total of 0 for /mnt/ram. Used is 700 while
    // total minus free would be 750, so the record must copy the used figure as given rather than
    // work it out.
    facts.Sizes = [](const std::string& aPoint, TMountSizes& aSizes) {
        if (aPoint == "/mnt/nas")
            return false; // a share that does not answer
        aSizes.Total = aPoint == "/mnt/ram" ? 0 : 1000;
        aSizes.Free = 250;
        aSizes.Used = 700;
        aSizes.UsedInodes = 42;
        return true;
    };
    // Only /dev/sdb1 has a label. Every other mount gets an empty label, which exercises the
    // caption without one.
    facts.Label = [](const TMountEntry& e) {
        return e.Source == "/dev/sdb1" ? std::string("My Stick") : std::string();
    };

    const TDriveInfo stick = DescribeMount(*FindMountOf(entries, "/media/ann/My Stick"), K::dkRemovable, facts);
    // The caption is the label, a blank, then the mount point in parentheses.
    EXPECT_EQ(stick.Caption, "My Stick (/media/ann/My Stick)");
    // WithDetails fills Details from the kind alone: removable media, fixed disk, network share,
    // RAM disk.
    EXPECT_EQ(WithDetails(stick).Details, "removable media");
    EXPECT_EQ(stick.Path, "/media/ann/My Stick");
    EXPECT_EQ(stick.TotalSpace, 1000);
    EXPECT_EQ(stick.FreeSpace, 250);
    EXPECT_EQ(stick.UsedSpace, 700);
    EXPECT_EQ(stick.UsedInodes, 42);
    EXPECT_EQ(stick.Kind, K::dkRemovable);

    const TDriveInfo root = DescribeMount(*FindMountOf(entries, "/"), K::dkFixed, facts);
    EXPECT_EQ(root.Caption, "(/)") << "no label, no blank before the mount point";
    EXPECT_EQ(WithDetails(root).Details, "fixed disk");
    EXPECT_EQ(WithDetails(DescribeMount(*FindMountOf(entries, "/mnt/win"), K::dkNetwork, facts)).Details,
              "network share");
    EXPECT_EQ(WithDetails(DescribeMount(*FindMountOf(entries, "/tmp"), K::dkRamDisk, facts)).Details, "RAM disk");

    // No sizes, a size of 0, or no kind: an empty record.
    for (const char* p : {"/mnt/nas", "/mnt/ram"}) {
        // Both get dkNetwork, so only the sizes decide the outcome: a failed call (/mnt/nas) and a
        // total of 0 (/mnt/ram) each give an empty record.
        const TDriveInfo none = DescribeMount(*FindMountOf(entries, p), K::dkNetwork, facts);
        EXPECT_TRUE(none.Path.empty() && none.Caption.empty() && none.TotalSpace == 0) << p;
    }
    // A dkUnknown kind gives an empty record even though the sizes callback would answer for
    // /proc.
    EXPECT_TRUE(DescribeMount(*FindMountOf(entries, "/proc"), K::dkUnknown, facts).Path.empty());
}

TEST(MountTable, DecodesLabelNames)
{
    // \xHH with two hex digits decodes to its byte ("\x2f" gives "/"). A trailing "\x2" with only
    // one digit stays as written.
    EXPECT_EQ(DecodeLabelName("My\\x20Stick"), "My Stick");
    EXPECT_EQ(DecodeLabelName("a\\x2fb\\x2"), "a/b\\x2");
    EXPECT_EQ(DecodeLabelName("plain"), "plain");
}

TEST(MountTable, ThisMachine)
{
    // Whatever this machine mounts, every listed drive is described, and the path look-up agrees
    // with the list and with itself.
    const std::vector<TDriveInfo> drives = GetDrives();
    // This runs on whatever the test machine mounts, so it checks only rules that hold for any
    // table.
    for (const TDriveInfo& d : drives) {
        EXPECT_FALSE(d.Path.empty());
        EXPECT_GT(d.TotalSpace, 0);
        EXPECT_LE(d.FreeSpace, d.TotalSpace);
        EXPECT_NE(d.Kind, K::dkUnknown);
        EXPECT_FALSE(d.Details.empty()) << d.Path;
        // Each listed path, looked up again, yields the same path.
        EXPECT_EQ(GetDriveInfo(d.Path).Path, d.Path);
    }
    // "/" is a drive whatever its file system (a container's overlay too), and the look-up never
    // depends on how the path is written.
    std::ifstream in("/proc/self/mountinfo");
    // Reads the whole file into one string, because ParseMountInfo takes the table as text.
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<TMountEntry> entries = ParseMountInfo(table);
    ASSERT_FALSE(entries.empty());
    const TMountEntry* rootMount = FindMountOf(entries, "/");
    ASSERT_NE(rootMount, nullptr);
    EXPECT_EQ(rootMount->MountPoint, "/");
    const TDriveInfo root = GetDriveInfo("/");
    EXPECT_EQ(root.Path, "/");
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(), [](const TDriveInfo& d) { return d.Path == "/"; }));
    // "/./usr/../" has to come back as the root drive, so the look-up must not depend on how the
    // path is written.
    EXPECT_EQ(GetDriveInfo("/./usr/../").Path, root.Path);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative "." must resolve against the working directory and find the same drive as its
    // absolute form.
    EXPECT_EQ(GetDriveInfo(".").Path, GetDriveInfo(cwd).Path);
    // /proc/self is on a mount that is not a drive, so it gives an empty record, as does an empty
    // path.
    EXPECT_TRUE(GetDriveInfo("/proc/self").Path.empty());
    EXPECT_TRUE(GetDriveInfo("").Path.empty());
}

// The inodes in use where the file system counts them (f_files - f_ffree, as df -i), else 0.
TEST(MountTable, InodesInUseAsDfCountsThem)
{
    for (const TDriveInfo& d : GetDrives()) {
        SCOPED_TRACE(d.Path);
        struct statvfs vfs {};
        ASSERT_EQ(::statvfs(d.Path.c_str(), &vfs), 0);
        // A file system that reports f_files as 0 does not count inodes, and then the drive must
        // report 0 in use.
        if (vfs.f_files == 0) {
            EXPECT_EQ(d.UsedInodes, 0);
            continue;
        }
        // Other programs make and remove files while the two look.
        const auto theirs = static_cast<std::int64_t>(vfs.f_files - vfs.f_ffree);
        EXPECT_NEAR(static_cast<double>(d.UsedInodes), static_cast<double>(theirs), 10000.0);
        EXPECT_GT(d.UsedInodes, 0);
    }
}
