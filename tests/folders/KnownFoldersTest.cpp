// SPDX-License-Identifier: GPL-3.0-or-later
// Which known folders are offered, and moving one, on a temporary home folder.
#include "engine/folders/KnownFolders.h"
#include "engine/folders/RelocateMessage.h"
#include "platform/linux/KnownFoldersLinux.h"
#include "platform/linux/UserDirs.h"

#include "FolderTestHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ---- The portable selection ----

class TFakeProbe : public IKnownFolderProbe {
public:
    // Paths the fake reports as hidden; only the presence of a key counts, since IsHiddenDirectory
    // tests count() and never reads the bool.
    std::map<std::string, bool> Hidden;
    // Resolved text for each indirect string; any text not in the map resolves to an empty string,
    // which the selection treats as no name.
    std::map<std::string, std::string> Indirect;
    // Display names keyed by folder GUID, not by path; a missing GUID yields an empty string, so
    // the next fallback applies.
    std::map<std::string, std::string> ShellNames;
    bool IsHiddenDirectory(const std::string& aPath) const override { return Hidden.count(aPath) != 0; }
    std::string IndirectString(const std::string& aText) const override
    {
        const auto it = Indirect.find(aText);
        return it == Indirect.end() ? std::string() : it->second;
    }
    std::string ShellDisplayName(const TKnownFolderInfo& aFolder) const override
    {
        const auto it = ShellNames.find(aFolder.GUID);
        return it == ShellNames.end() ? std::string() : it->second;
    }
};

// Builds a candidate that passes every rule by default: per-user unless a category is given,
// redirectable, path read, and Name equal to the GUID so a display name can always fall back to
// it. Each test case then spoils one field.
TKnownFolderCandidate Candidate(const std::string& aGuid, const std::string& aPath,
                                std::uint32_t aCategory = kfcPerUser)
{
    TKnownFolderCandidate c;
    c.Folder.GUID = aGuid;
    c.Folder.CurrentPath = aPath;
    c.Folder.Definition.Category = aCategory;
    c.Folder.Definition.Name = aGuid;
    c.RedirectionCapabilities = krcRedirectable;
    c.PathRead = true;
    return c;
}

// Reduces a result to its GUIDs in order, so one vector comparison checks both which folders were
// kept and their order.
std::vector<std::string> Guids(const std::vector<TKnownFolderInfo>& aFolders)
{
    std::vector<std::string> out;
    out.reserve(aFolders.size());
    for (const auto& f : aFolders)
        out.push_back(f.GUID);
    return out;
}

} // namespace

// The selection is expected to keep only per-user folders, plus common ones when the second
// argument is true, and to drop every other case below; the survivors keep their input order, and
// a path that does not exist on disk still qualifies.
TEST(KnownFolderSelection, QualifyingRules)
{
    std::vector<TKnownFolderCandidate> in;
    in.push_back(Candidate("peruser", "/p/1"));
    in.push_back(Candidate("common", "/p/2", kfcCommon));
    in.push_back(Candidate("fixed", "/p/3", kfcFixed));
    in.push_back(Candidate("virtual", "/p/4", kfcVirtual));
    in.push_back(Candidate("stream", "/p/5"));
    // The stream flag excludes the folder even when another flag bit is set beside it.
    in.back().Folder.Definition.Flags = kffStream | 1;
    in.push_back(Candidate("restricted", "/p/6"));
    // Redirectable, but with an extra capability bit set; the expected results leave this
    // candidate out.
    in.back().RedirectionCapabilities = krcRedirectable | 0x100;
    in.push_back(Candidate("notredirectable", "/p/7"));
    in.back().RedirectionCapabilities = 0;
    in.push_back(Candidate("nopath", "/p/8"));
    in.back().PathRead = false;
    in.push_back(Candidate("closed", "/p/9"));
    in.back().Opens = false;
    // The leading dot alone does not make this hidden here; the probe is told about this path
    // below, so the decision comes from IsHiddenDirectory.
    in.push_back(Candidate("hidden", "/p/.10"));
    // A missing folder is still offered, as both expectations below show.
    in.push_back(Candidate("missing", "/does/not/exist"));

    TFakeProbe probe;
    probe.Hidden["/p/.10"] = true;
    // Even with common folders allowed, fixed and virtual ones stay out.
    EXPECT_EQ(Guids(SelectRedirectableFolders(in, false, probe)), (std::vector<std::string>{"peruser", "missing"}));
    EXPECT_EQ(Guids(SelectRedirectableFolders(in, true, probe)),
              (std::vector<std::string>{"peruser", "common", "missing"}));
}

// Candidates sharing a path collapse to one: a later candidate replaces the kept one only if its
// definition has more strings filled in, so b (Icon) beats a, and c (ParsingName, equally full)
// does not beat b. The display name comes from the localized name through IndirectString, then
// from ShellDisplayName, then from Definition.Name.
TEST(KnownFolderSelection, DisplayNamesAndSharedPaths)
{
    std::vector<TKnownFolderCandidate> in;
    in.push_back(Candidate("a", "/same"));
    in.push_back(Candidate("b", "/same")); // more definition strings: replaces a
    in.back().Folder.Definition.Icon = "folder-b";
    in.push_back(Candidate("c", "/same")); // as full as b: b stays
    in.back().Folder.Definition.ParsingName = "C";
    in.push_back(Candidate("indirect", "/i"));
    in.back().Folder.Definition.LocalizedName = "@ref";
    // Its localized name resolves to nothing, so the shell display name is used instead.
    in.push_back(Candidate("shell", "/s"));
    in.back().Folder.Definition.LocalizedName = "no comma"; // gives nothing
    in.push_back(Candidate("plain", "/n"));
    // Empty GUID and empty Name leave no text for a display name, so the candidate is expected to
    // be dropped.
    in.push_back(Candidate("", "/nameless")); // no text at all: left out
    in.back().Folder.Definition.Name.clear();

    TFakeProbe probe;
    probe.Indirect["@ref"] = "Indirect Name";
    probe.ShellNames["shell"] = "Shell Name";
    const auto out = SelectRedirectableFolders(in, false, probe);
    // ASSERT rather than EXPECT, because the indexing below would read past the end if fewer than
    // four came back.
    ASSERT_EQ(Guids(out), (std::vector<std::string>{"b", "indirect", "shell", "plain"}));
    EXPECT_EQ(out[0].DisplayName, "b");
    // The surviving entry of a shared path keeps that path.
    EXPECT_EQ(out[0].CurrentPath, "/same");
    EXPECT_EQ(out[1].DisplayName, "Indirect Name");
    EXPECT_EQ(out[2].DisplayName, "Shell Name");
    EXPECT_EQ(out[3].DisplayName, "plain");
    // Pins the exact flag values for a move without contents and with contents; the tests below
    // pass RelocationFlags(true) when the contents must move.
    EXPECT_EQ(RelocationFlags(false), 0x20U);
    EXPECT_EQ(RelocationFlags(true), 0x620U);
}

// The expected order puts the empty name first and "B" before "a", consistent with a
// case-sensitive byte comparison of display names, with the path breaking ties between equal names
// ("a/1" before "a/2").
TEST(KnownFolderSelection, ScreenOrderCaptionAndContentsLabel)
{
    std::vector<TKnownFolderInfo> folders(5);
    const std::pair<const char*, const char*> rows[] = {{"b", "/z"}, {"a", "/2"}, {"B", "/y"}, {"a", "/1"}, {"", "/e"}};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folders[i].DisplayName = rows[i].first;
        folders[i].CurrentPath = rows[i].second;
    }
    SortKnownFolders(folders);
    std::vector<std::string> order;
    order.reserve(folders.size());
    for (const auto& f : folders)
        order.push_back(f.DisplayName + f.CurrentPath);
    EXPECT_EQ(order, (std::vector<std::string>{"/e", "B/y", "a/1", "a/2", "b/z"}));

    // With no display name the caption is the last path component: trailing slashes are skipped,
    // the root stays "/", a relative path stays whole, a backslash is not a separator, and an
    // empty path gives an empty caption.
    const std::pair<const char*, const char*> captions[] = {
        {"/home/ann/Music", "Music"}, {"/home/ann/Music//", "Music"}, {"/", "/"},
        {"relative", "relative"},     {"/home/a\\b", "a\\b"},         {"", ""}};
    for (const auto& [path, caption] : captions) {
        TKnownFolderInfo f;
        f.CurrentPath = path;
        EXPECT_EQ(KnownFolderCaption(f), caption) << path;
    }
    TKnownFolderInfo named;
    named.DisplayName = "Musik";
    named.CurrentPath = "/x/Music";
    // A display name takes precedence over the path's last component.
    EXPECT_EQ(KnownFolderCaption(named), "Musik");

    // The first %s is replaced by the name and a space is appended; a second %s stays literal, and
    // a %s inside the name is not expanded again. A template without a marker just gets the space.
    EXPECT_EQ(FormatContentsLabel("Current \"%s\" contents:", "Docs"), "Current \"Docs\" contents: ");
    EXPECT_EQ(FormatContentsLabel("%s: %s", "100%s"), "100%s: %s "); // the name is taken literally, once
    EXPECT_EQ(FormatContentsLabel("no marker", "Docs"), "no marker ");
}

// ---- The user-dirs.dirs file ----

TEST(UserDirs, ParsesTheWayTheDesktopReadsIt)
{
    // Each line tests one parsing rule: comment lines are skipped, leading spaces and spaces
    // around '=' are allowed, \" unescapes, a trailing slash is dropped, $HOME expands only when
    // followed by '/' or the end, a relative path or an unterminated quote is rejected, a repeated
    // key takes its later value, and the empty-name and non-XDG keys are ignored.
    const std::string text = "# This file is written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"/\"\n"
                             "XDG_MUSIC_DIR=\"/srv/music\"\n"
                             "XDG_VIDEOS_DIR=\"$HOME\"\n"
                             "XDG_PICTURES_DIR=\"relative/pics\"\n"
                             "XDG_TEMPLATES_DIR=\"$HOMEtemplates\"\n"
                             "XDG_PUBLICSHARE_DIR=\"$HOME/Public\n"
                             "XDG_MUSIC_DIR=\"/srv/music2\"\n"
                             "XDG__DIR=\"/x\"\n"
                             "OTHER=\"/y\"\n";
    // The home folder is passed in explicitly, and $HOME in the text is expanded to it.
    const auto entries = ParseUserDirs(text, "/home/ann");
    EXPECT_EQ(UserDirPath(entries, "DESKTOP"), "/home/ann/Desktop");
    // Both the escaped quotes and the trailing slash are handled: "$HOME/My \"Docs\"/" becomes
    // /home/ann/My "Docs".
    EXPECT_EQ(UserDirPath(entries, "DOCUMENTS"), "/home/ann/My \"Docs\"");
    EXPECT_EQ(UserDirPath(entries, "MUSIC"), "/srv/music2"); // the later line wins
    EXPECT_EQ(UserDirPath(entries, "VIDEOS"), "/home/ann");
    // Rejected lines give no entry, and a missing entry reads as an empty string, the same as
    // DOWNLOAD, which was never named.
    EXPECT_EQ(UserDirPath(entries, "PICTURES"), "");
    EXPECT_EQ(UserDirPath(entries, "TEMPLATES"), "");
    EXPECT_EQ(UserDirPath(entries, "PUBLICSHARE"), "");
    EXPECT_EQ(UserDirPath(entries, "DOWNLOAD"), "");
}

TEST(UserDirs, RewritesOneLineAndKeepsTheRest)
{
    const std::string text =
        "# comment\nXDG_MUSIC_DIR=\"/a\"\nrandom line\nXDG_MUSIC_DIR=\"/b\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"";
    // Only the last MUSIC line is replaced, the one a reader would use, and the comment, the
    // unrelated line and the other entries stay. The new path is written relative to $HOME, with
    // $, backtick and backslash escaped.
    EXPECT_EQ(SetUserDirInText(text, "MUSIC", "/home/ann/Mu$ic `x` \\", "/home/ann"),
              "# comment\nXDG_MUSIC_DIR=\"/a\"\nrandom line\nXDG_MUSIC_DIR=\"$HOME/Mu\\$ic \\`x\\` \\\\\"\n"
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"");
    // A key the text lacks is appended. The text has no final newline, so one is inserted first;
    // the new line ends with its own newline, and its trailing slash is dropped.
    EXPECT_EQ(SetUserDirInText(text, "VIDEOS", "/data/videos/", "/home/ann"),
              text + "\nXDG_VIDEOS_DIR=\"/data/videos\"\n");
    // /home/annex only shares a string prefix with /home/ann, so it is written absolute rather
    // than as "$HOMEex".
    EXPECT_EQ(SetUserDirInText("", "VIDEOS", "/home/annex", "/home/ann"), "XDG_VIDEOS_DIR=\"/home/annex\"\n");
    // What is written reads back as the same path.
    const std::string odd = "/home/ann/a\"b\\c$d`e f";
    // Round trip: the escaping written by SetUserDirInText must be undone exactly by ParseUserDirs
    // for every special character.
    EXPECT_EQ(UserDirPath(ParseUserDirs(SetUserDirInText("", "MUSIC", odd, "/home/ann"), "/home/ann"), "MUSIC"), odd);
    // FormatUserDirsLine refuses a relative path and a path with a newline by returning an empty
    // string.
    EXPECT_EQ(FormatUserDirsLine("MUSIC", "relative", "/home/ann"), "");
    EXPECT_EQ(FormatUserDirsLine("MUSIC", "/a\nb", "/home/ann"), "");
}

// ---- Listing and relocation on a temporary home folder ----

using foldertest::KnownFoldersHome;

TEST_F(KnownFoldersHome, ListsTheUserDirectories)
{
    // With no config file and no default folders on disk, nothing is offered.
    EXPECT_TRUE(GetRedirectableFolders().empty()); // no user-dirs.dirs yet

    fs::create_directories(FHome + "/.Hidden");
    fs::create_directories(FHome + "/Documents");
    Write(Config(),
          "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
          "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
          "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"        // the home folder: switched off
          "XDG_MUSIC_DIR=\"$HOME/.Hidden\"\n"    // hidden
          "XDG_VIDEOS_DIR=\"$HOME/Documents\"\n" // shares Documents' folder
          "XDG_PICTURES_DIR=\"/nonexistent/pics\"\n");
    // Expected survivors: DESKTOP (its folder is never created, so missing folders count),
    // DOCUMENTS, and PICTURES outside home. DOWNLOAD pointing at home itself, hidden MUSIC, and
    // VIDEOS sharing Documents' path are dropped.
    auto folders = GetRedirectableFolders();
    std::map<std::string, TKnownFolderInfo> byGuid;
    for (const auto& f : folders)
        byGuid[f.GUID] = f;
    ASSERT_EQ(folders.size(), 3U);
    ASSERT_TRUE(byGuid.count("DESKTOP") && byGuid.count("DOCUMENTS") && byGuid.count("PICTURES"));
    // The display name and icon come from the Linux definitions, not from the config file.
    EXPECT_EQ(byGuid["DOCUMENTS"].DisplayName, "Documents");
    EXPECT_EQ(byGuid["DOCUMENTS"].CurrentPath, FHome + "/Documents");
    EXPECT_EQ(byGuid["DOCUMENTS"].Definition.Icon, "folder-documents");
    EXPECT_EQ(byGuid["DOCUMENTS"].Definition.Category, kfcPerUser);
    EXPECT_EQ(byGuid["PICTURES"].CurrentPath, "/nonexistent/pics");
    // The full list holds all eight user directories, including the ones filtered out above.
    EXPECT_EQ(GetAllKnownFolders().size(), 8U);
}

// The desktop's defaults ($HOME/Documents, ...) stand in for a missing file and for missing
// entries, for the folders that exist.
TEST_F(KnownFoldersHome, DefaultsApplyWithoutAnEntry)
{
    // Re-lists on every call, so each check sees the current disk and config state.
    const auto paths = [] {
        std::map<std::string, std::string> byGuid;
        for (const auto& f : GetRedirectableFolders())
            byGuid[f.GUID] = f.CurrentPath;
        return byGuid;
    };
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Public", "Templates", "Videos"})
        fs::create_directories(FHome + "/" + name);
    // A plain file where a default folder would be, so PICTURES gets no default.
    Write(FHome + "/Pictures", "a file, not a folder");
    EXPECT_EQ(paths(),
              (std::map<std::string, std::string>{{"DESKTOP", FHome + "/Desktop"},
                                                  {"DOCUMENTS", FHome + "/Documents"},
                                                  {"DOWNLOAD", FHome + "/Downloads"},
                                                  {"MUSIC", FHome + "/Music"},
                                                  {"PUBLICSHARE", FHome + "/Public"},
                                                  {"TEMPLATES", FHome + "/Templates"},
                                                  {"VIDEOS", FHome + "/Videos"}}));

    // An entry wins over the default; an entry of the home folder itself still switches it off.
    fs::remove_all(FHome + "/Desktop");
    // Removing Desktop, Public and Templates leaves their defaults without a folder, so those
    // entries disappear from the list.
    fs::remove_all(FHome + "/Public");
    fs::remove_all(FHome + "/Templates");
    fs::create_directories(FHome + "/Docs");
    // DOWNLOAD pointing at home switches it off even though Downloads still exists.
    Write(Config(), "# mine\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    EXPECT_EQ(paths(),
              (std::map<std::string, std::string>{
                  {"DOCUMENTS", FHome + "/Docs"}, {"MUSIC", FHome + "/Music"}, {"VIDEOS", FHome + "/Videos"}}));

    // Moving a folder that is there by default takes its contents along, and the file keeps every
    // entry, names the defaults that were in effect, and gets the moved one.
    Write(FHome + "/Music/song.ogg", "la la");
    // With contents and default TMoveOptions, the folder itself moves and Music disappears.
    const TRelocateResult r = RelocateUserDir("MUSIC", RelocationFlags(true), FHome + "/Tunes", TMoveOptions());
    ASSERT_TRUE(r.Succeeded()) << RelocateMessage(r);
    // Existing lines stay untouched; MUSIC is added with its new place, and VIDEOS is written
    // because its default was in effect. DESKTOP, PUBLICSHARE and TEMPLATES had no folder, so they
    // are not written.
    EXPECT_EQ(Read(Config()),
              "# mine\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n"
              "XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    EXPECT_EQ(Read(FHome + "/Tunes/song.ogg"), "la la");
    EXPECT_FALSE(fs::exists(FHome + "/Music"));
    EXPECT_EQ(paths(),
              (std::map<std::string, std::string>{
                  {"DOCUMENTS", FHome + "/Docs"}, {"MUSIC", FHome + "/Tunes"}, {"VIDEOS", FHome + "/Videos"}}));

    // Without any file, the move writes one with the defaults in effect and the moved folder.
    fs::remove(Config());
    // Without contents. The config was deleted, so defaults decide what is written: Downloads and
    // Videos exist and get lines. Music was moved away, so no MUSIC line is written, and Tunes is
    // no longer named anywhere.
    ASSERT_TRUE(RelocateKnownFolder("DOCUMENTS", false, FHome + "/Papers").Succeeded());
    EXPECT_EQ(Read(Config()),
              "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
              "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
}

TEST_F(KnownFoldersHome, RewriteThroughALinkKeepsTheLinkAndTheTargetsMode)
{
    // user-dirs.dirs kept with the user's dotfiles and linked in.
    Write(FHome + "/dotfiles/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    ::chmod((FHome + "/dotfiles/user-dirs.dirs").c_str(), 0600);
    // A relative link, resolved against the config file's folder, into the dotfiles copy.
    fs::create_symlink("../dotfiles/user-dirs.dirs", Config());
    const TRelocateResult r = RelocateKnownFolder("MUSIC", false, FHome + "/Tunes");
    ASSERT_TRUE(r.Succeeded()) << RelocateMessage(r);
    // The rewrite goes through the link into its target, so the link itself survives.
    EXPECT_TRUE(fs::is_symlink(Config()));
    EXPECT_EQ(Read(FHome + "/dotfiles/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    // The target's mode 0600 is kept across the rewrite.
    EXPECT_EQ(fs::status(FHome + "/dotfiles/user-dirs.dirs").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Exactly one entry in dotfiles, so no temporary or backup file is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(FHome + "/dotfiles"), fs::directory_iterator()), 1);
}

TEST_F(KnownFoldersHome, RelocatesWithoutContents)
{
    const std::string original = "# keep me\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
    Write(Config(), original);
    ::chmod(Config().c_str(), 0640);
    Write(FHome + "/Music/song.ogg", "la la");

    // Without contents: the new folder is created, its trailing slash is dropped in the file, and
    // the file's 0640 mode is kept.
    TRelocateResult r = RelocateKnownFolder("MUSIC", false, FHome + "/new/place/Music/");
    ASSERT_TRUE(r.Succeeded()) << RelocateMessage(r);
    EXPECT_EQ(Read(Config()),
              "# keep me\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/new/place/Music\"\n");
    EXPECT_EQ(fs::status(Config()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_directory(FHome + "/new/place/Music"));
    EXPECT_EQ(Read(FHome + "/Music/song.ogg"), "la la"); // the contents stay where they were

    // A folder the file does not name yet is appended; a path outside home is written as is.
    r = RelocateKnownFolder("VIDEOS", false, FHome + "/../" + fs::path(FHome).filename().string() + "-videos");
    ASSERT_TRUE(r.Succeeded()) << RelocateMessage(r);
    EXPECT_EQ(PathOf("VIDEOS"), FHome + "-videos");
    // The folder lies outside the temporary home, so it is removed here by hand.
    fs::remove_all(FHome + "-videos");

    // Refusals change nothing.
    const std::string before = Read(Config());
    // An unknown GUID, a relative target and a target that is a file are all refused; the last
    // reports ENOTDIR with the path in the message. The config text must match the copy taken
    // before.
    EXPECT_FALSE(RelocateKnownFolder("NOSUCH", false, FHome + "/x").Succeeded());
    EXPECT_FALSE(RelocateKnownFolder("MUSIC", false, "relative/path").Succeeded());
    Write(FHome + "/a-file", "x");
    r = RelocateKnownFolder("MUSIC", false, FHome + "/a-file");
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roSystemError);
    EXPECT_EQ(r.Error, ENOTDIR);
    EXPECT_EQ(RelocateMessage(r),
              "The folder could not be moved: " + std::string(std::strerror(ENOTDIR)) + ": " + FHome + "/a-file.");
    EXPECT_EQ(Read(Config()), before);
}

TEST_F(KnownFoldersHome, RelocatesWithContents)
{
    // Runs the same move twice, once by rename and once by forced copy; each pass rebuilds the
    // trees from scratch.
    for (const bool forceCopy : {false, true}) {
        SCOPED_TRACE(forceCopy ? "copy" : "rename");
        fs::remove_all(FHome + "/Docs");
        fs::remove_all(FHome + "/Moved");
        Write(Config(), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        Write(FHome + "/Docs/a.txt", "alpha");
        Write(FHome + "/Docs/sub/deeper/b.txt", std::string(200000, 'b'));
        Write(FHome + "/outside.txt", "outside");
        // A link to a file outside the folder: it must arrive as a link with the same target, not
        // as a copy of the file.
        fs::create_symlink(FHome + "/outside.txt", FHome + "/Docs/link");
        // A non-clashing existing target merges: its own file stays next to the moved ones.
        fs::create_directories(FHome + "/Moved/sub"); // an existing folder merges
        Write(FHome + "/Moved/sub/existing.txt", "kept");

        TMoveOptions options;
        options.ForceCopy = forceCopy;
        const TRelocateResult r = RelocateUserDir("DOCUMENTS", RelocationFlags(true), FHome + "/Moved", options);
        ASSERT_TRUE(r.Succeeded()) << RelocateMessage(r);
        EXPECT_EQ(PathOf("DOCUMENTS"), FHome + "/Moved");
        EXPECT_EQ(Read(FHome + "/Moved/a.txt"), "alpha");
        EXPECT_EQ(Read(FHome + "/Moved/sub/deeper/b.txt"), std::string(200000, 'b'));
        EXPECT_EQ(Read(FHome + "/Moved/sub/existing.txt"), "kept");
        EXPECT_TRUE(fs::is_symlink(FHome + "/Moved/link"));
        EXPECT_EQ(fs::read_symlink(FHome + "/Moved/link"), FHome + "/outside.txt");
        EXPECT_EQ(Read(FHome + "/outside.txt"), "outside"); // the link's target is not moved
        EXPECT_FALSE(fs::exists(FHome + "/Docs"));
    }
}

TEST_F(KnownFoldersHome, RefusesClashesAndTargetsInsideTheSource)
{
    Write(Config(), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    Write(FHome + "/Docs/a.txt", "mine");
    Write(FHome + "/Docs/sub/b.txt", "b");
    Write(FHome + "/Target/sub/b.txt", "theirs");
    const std::string before = Read(Config());

    TRelocateResult r = RelocateKnownFolder("DOCUMENTS", true, FHome + "/Target");
    // The existing item in the new place is named, not the entry that would have gone there.
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roClash);
    EXPECT_EQ(r.Path, FHome + "/Target/sub/b.txt");
    EXPECT_EQ(RelocateMessage(r),
              "The folder could not be moved: " + FHome + "/Target/sub/b.txt already exists in the new location.");
    EXPECT_EQ(Read(FHome + "/Docs/a.txt"), "mine");
    EXPECT_EQ(Read(FHome + "/Target/sub/b.txt"), "theirs");
    EXPECT_FALSE(fs::exists(FHome + "/Target/a.txt"));
    EXPECT_EQ(Read(Config()), before);

    // A target inside the moved folder is refused with roTargetInside, and no folder is created
    // for it.
    r = RelocateKnownFolder("DOCUMENTS", true, FHome + "/Docs/inner");
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roTargetInside);
    EXPECT_EQ(RelocateMessage(r), "The new location lies inside the folder that is moved.");
    EXPECT_FALSE(fs::exists(FHome + "/Docs/inner"));
    EXPECT_EQ(Read(Config()), before);

    // Through a link the same folder is still recognised.
    fs::create_symlink(FHome + "/Docs", FHome + "/DocsLink");
    // The target is reached through a link into Docs, and it is still refused as lying inside the
    // source.
    EXPECT_FALSE(RelocateKnownFolder("DOCUMENTS", true, FHome + "/DocsLink/inner").Succeeded());
    // Without contents a folder inside the old one is a plain new location.
    EXPECT_TRUE(RelocateKnownFolder("DOCUMENTS", false, FHome + "/Docs/inner").Succeeded());
}

TEST_F(KnownFoldersHome, RefusesAMoveThatDoesNotFit)
{
    Write(Config(), "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    Write(FHome + "/Videos/small.mkv", "x");
    // A sparse file far larger than the free space: copying it cannot succeed.
    fs::resize_file(FHome + "/Videos/small.mkv", std::uintmax_t{1} << 42);
    const std::string before = Read(Config());
    TMoveOptions options;
    options.ForceCopy = true;
    // The hook makes any copy that starts fail with EIO; the test expects ENOSPC instead, from the
    // space check before copying.
    options.BeforeCopy = [](const std::string&) { return EIO; }; // never start writing terabytes
    const TRelocateResult r = RelocateUserDir("VIDEOS", RelocationFlags(true), FHome + "/Target", options);
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roSystemError);
    EXPECT_EQ(r.Error, ENOSPC);
    // Nothing is created or changed: the source stays, Target does not exist, and the config is
    // untouched.
    EXPECT_EQ(r.Path, FHome + "/Target"); // a full drive names the target folder
    EXPECT_TRUE(fs::exists(FHome + "/Videos/small.mkv"));
    EXPECT_FALSE(fs::exists(FHome + "/Target"));
    EXPECT_EQ(Read(Config()), before);
}
