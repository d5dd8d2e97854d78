// Folder items, their settings sections and the start-up rules of the folder list.
#include "catalogue/FontDirItem.h"
#include "settings/ZvMemIni.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this overload through the namespace of QString, the global one, so it has to
// stay outside the unnamed namespace below. With it, a failed comparison of a QString, or of the
// strings inside a QStringList, prints quoted text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One stored folder as a test describes it; the fields become the Directory, SubDirs and Active
// values of its section.
struct DirEntry {
    QString dir;
    bool subDirs;
    bool active;
};

// Writes the layout that LoadFontDirList reads: "Count" in "FontDirs", then one section per folder
// numbered from 0, so two entries give "FontDirs0" and "FontDirs1". An empty list still writes
// Count 0, which creates the "FontDirs" section and so is not the same as a first start.
void writeDirs(TCustomIniFile& ini, const std::vector<DirEntry>& dirs) {
    ini.WriteInteger("FontDirs", "Count", static_cast<int>(dirs.size()));
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const QString s = "FontDirs" + QString::number(i);
        ini.WriteString(s, "Directory", dirs[i].dir);
        ini.WriteBool(s, "SubDirs", dirs[i].subDirs);
        ini.WriteBool(s, "Active", dirs[i].active);
    }
}

// Load options that do not depend on the machine: fontconfig is not asked, so the system folders
// come only from the list passed in, by default none.
TFontDirLoadOptions options(const QString& fontsDir, const QStringList& systemDirs = {}) {
    TFontDirLoadOptions o;
    o.fontsDir = fontsDir;
    o.programFontsDir = "/opt/glyphmoor/Schriften";
    o.askFontconfig = false;
    o.systemFontDirs = systemDirs;
    return o;
}

// The paths in list order, so that one comparison checks content, order and length together.
QStringList dirsOf(const TFontDirList& list) {
    QStringList r;
    for (const auto& d : list)
        r << d->Directory();
    return r;
}

} // namespace

TEST(FontDirItem, NewItemsAreEmpty) {
    TFontDirItem d;
    EXPECT_FALSE(d.SubDirs());
    EXPECT_FALSE(d.Active());
    EXPECT_FALSE(d.WinFontDir());
    EXPECT_TRUE(d.Directory().isEmpty());
    EXPECT_TRUE(d.Files().empty());
    TFontFileItem f;
    EXPECT_FALSE(f.Listed());
    EXPECT_FALSE(f.Installed());
    EXPECT_FALSE(f.HasName());
}

TEST(FontDirItem, SectionRoundTripAndDefaults) {
    TZvMemIniFile ini{QString()};
    TFontDirItem a;
    a.SetDirectory("/home/u/Schriften äß");
    a.SetSubDirs(true);
    a.SetActive(false);
    a.SetWinFontDir(true); // derived, never stored
    a.SaveToIni(ini, "FontDirs7");
    // The fallback "x" is neither "1" nor "0", so a key that was not written fails here instead of
    // passing as a default.
    EXPECT_EQ(ini.ReadString("FontDirs7", "SubDirs", "x"), "1");
    EXPECT_EQ(ini.ReadString("FontDirs7", "Active", "x"), "0");
    EXPECT_FALSE(ini.ValueExists("FontDirs7", "WinFontDir"));

    TFontDirItem b;
    b.LoadFromIni(ini, "FontDirs7");
    EXPECT_EQ(b.Directory(), a.Directory());
    EXPECT_TRUE(b.SubDirs());
    EXPECT_FALSE(b.Active());
    EXPECT_FALSE(b.WinFontDir());

    // A section without values: empty path, both flags false; only "1" is true.
    ini.WriteString("FontDirs8", "Active", "true");
    TFontDirItem c;
    c.LoadFromIni(ini, "FontDirs8");
    EXPECT_TRUE(c.Directory().isEmpty());
    EXPECT_FALSE(c.Active());
    EXPECT_FALSE(c.SubDirs());
}

TEST(FontDirItem, ListRoundTripKeepsOrderAndLeavesHigherSections) {
    TZvMemIniFile ini{QString()};
    // Five sections are stored first so that saving three items overwrites FontDirs0 to FontDirs2
    // and leaves 3 and 4 as leftovers.
    writeDirs(ini, {{"/a", true, true},
                    {"/b", false, true},
                    {"/c", false, false},
                    {"/d", true, false},
                    {"/e", true, true}});
    TFontDirList list;
    for (const QString& d : {QString("/x"), QString("/y"), QString("/z")}) {
        auto item = std::make_unique<TFontDirItem>();
        item->SetDirectory(d);
        // Only the middle item is inactive, so a flag written to the wrong section would show.
        item->SetActive(d != "/y");
        list.push_back(std::move(item));
    }
    SaveFontDirList(list, ini);
    EXPECT_EQ(ini.ReadInteger("FontDirs", "Count", -1), 3);
    EXPECT_EQ(ini.ReadString("FontDirs0", "Directory", ""), "/x");
    EXPECT_EQ(ini.ReadString("FontDirs1", "Active", ""), "0");
    EXPECT_EQ(ini.ReadString("FontDirs2", "Directory", ""), "/z");
    // Sections at or beyond the new count stay (they are ignored when loading).
    EXPECT_EQ(ini.ReadString("FontDirs3", "Directory", ""), "/d");
    EXPECT_EQ(ini.ReadString("FontDirs4", "Directory", ""), "/e");

    TFontDirList back;
    // "/x" is passed as the fonts folder. It is already in the list, next to other folders, so
    // nothing is appended, and its WinFontDir flag has to be worked out again from the path, as it
    // is not stored.
    LoadFontDirList(back, ini, options("/x"));
    EXPECT_EQ(dirsOf(back), QStringList({"/x", "/y", "/z"}));
    EXPECT_TRUE(back[0]->WinFontDir());
    EXPECT_FALSE(back[1]->Active());
}

TEST(FontDirItem, WinFontDirComparesWithTrailingSlashAndCase) {
    const QString fonts = "/home/u/.local/share/fonts";
    // Only a trailing slash may differ: another letter case, a longer name with the same beginning
    // and an empty path do not match.
    struct Case {
        QString path;
        bool expected;
    } cases[] = {
        {fonts, true},
        {fonts + "/", true},
        {"/home/u/.local/share/Fonts", false}, // letter case counts on this platform
        {"/home/u/.local/share/fonts2", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWinFontDir(c.path, fonts), c.expected) << c.path.toStdString();
}

TEST(FontDirItem, AddWinFontDirIsActiveWithSubFolders) {
    TFontDirList list;
    TFontDirItem* w = AddWinFontDir(list);
    ASSERT_EQ(list.size(), 1u);
    // The returned pointer is the item the list owns, so it must not be deleted by the caller and
    // ends with the list's entry.
    EXPECT_EQ(w, list[0].get());
    EXPECT_TRUE(w->WinFontDir());
    EXPECT_TRUE(w->Active());
    EXPECT_TRUE(w->SubDirs());
    EXPECT_EQ(w->Directory(), WinFontDirPath());
    EXPECT_TRUE(IsWinFontDir(w->Directory()));
}

TEST(FontDirItem, StartUpAppendingRules) {
    const QString fonts = "/home/u/.local/share/fonts";
    // The rules behind the expected lists: the fonts folder is appended when no stored path
    // matches it, and Schriften only when nothing but the fonts folder is stored. An empty path
    // counts as another folder, so {""} becomes {"", fonts} without Schriften.
    struct Case {
        const char* name;
        std::vector<DirEntry> stored;
        QStringList expected;
        bool firstActiveWin; // the first item is the (stored, possibly inactive) fonts folder
    } cases[] = {
        {"two user folders get the fonts folder, not Schriften",
         {{"/data/a", true, true}, {"/data/b", false, false}},
         {"/data/a", "/data/b", fonts},
         false},
        {"only the fonts folder, inactive: Schriften appended",
         {{fonts, false, false}},
         {fonts, "/opt/glyphmoor/Schriften"},
         true},
        {"fonts folder stored with trailing slash is recognised",
         {{fonts + "/", false, true}, {"/data/a", false, true}},
         {fonts + "/", "/data/a"},
         true},
        {"Count 0: fonts folder and Schriften", {}, {fonts, "/opt/glyphmoor/Schriften"}, false},
        {"empty path kept", {{"", true, true}}, {"", fonts}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZvMemIniFile ini{QString()};
        writeDirs(ini, c.stored);
        TFontDirList list;
        // A system folder is offered in each case but appears in no expected list, because
        // writeDirs has created the "FontDirs" section and this is no first start.
        LoadFontDirList(list, ini, options(fonts, {"/usr/share/fonts"}));
        EXPECT_EQ(dirsOf(list), c.expected);
        int winDirs = 0;
        for (const auto& d : list)
            winDirs += d->WinFontDir() ? 1 : 0;
        EXPECT_EQ(winDirs, 1);
        // With Count 0 the first item is the fonts folder too, but the case leaves the flag false
        // because stored[0] would not exist.
        if (c.firstActiveWin) {
            EXPECT_TRUE(list[0]->WinFontDir());
            EXPECT_EQ(list[0]->Active(), c.stored[0].active);
        }
        // An appended fonts folder is active with sub-folders; "Schriften" without.
        for (const auto& d : list) {
            if (d->Directory() == "/opt/glyphmoor/Schriften") {
                EXPECT_TRUE(d->Active());
                EXPECT_FALSE(d->SubDirs());
                EXPECT_FALSE(d->WinFontDir());
            }
        }
    }
}

TEST(FontDirItem, FirstStartAddsSystemFontFolders) {
    const QString root = gmtest::makeTempDir("sysdirs");
    const QString fonts = root + "/home/fonts";
    for (const char* d : {"/usr/fonts", "/usr/fonts/truetype", "/other", "/home/fonts"})
        QDir().mkpath(root + d);
    // Of these seven only two are added. "truetype" is covered by its parent although it comes
    // first, the missing folder and the relative path are dropped, the fonts folder is already in
    // the list, the second "/usr/fonts" is a repeat, and "/other/" loses its slash.
    const QStringList system = {root + "/usr/fonts/truetype",
                                root + "/usr/fonts",
                                root + "/missing",
                                fonts,
                                root + "/other/",
                                root + "/usr/fonts",
                                "relative/dir"};
    TFontDirList list;
    {
        TZvMemIniFile ini{QString()}; // no "FontDirs" section: first start
        LoadFontDirList(list, ini, options(fonts, system));
    }
    EXPECT_EQ(dirsOf(list), QStringList({fonts, "/opt/glyphmoor/Schriften", root + "/usr/fonts",
                                         root + "/other"}));
    EXPECT_TRUE(list[2]->Active());
    EXPECT_TRUE(list[2]->SubDirs());
    EXPECT_FALSE(list[2]->WinFontDir());

    // Once the folder list has been saved, later starts do not add them again.
    TZvMemIniFile saved{QString()};
    TFontDirList two;
    two.push_back(std::make_unique<TFontDirItem>());
    two.back()->SetDirectory(fonts);
    // Saving a single item is enough to create the section. Schriften is still appended on
    // loading, since only the fonts folder is stored, but the system folders are not.
    SaveFontDirList(two, saved);
    TFontDirList again;
    LoadFontDirList(again, saved, options(fonts, system));
    EXPECT_EQ(dirsOf(again), QStringList({fonts, "/opt/glyphmoor/Schriften"}));
}

TEST(FontDirItem, FirstStartAsksFontconfig) {
    // The isolated configuration names the user's fonts folder and DejaVu's folder.
    TZvMemIniFile ini{QString()};
    TFontDirList list;
    // Unlike options(), this leaves fontsDir and askFontconfig at their defaults, so the user's
    // real fonts path and fontconfig's answer are used.
    TFontDirLoadOptions o;
    o.programFontsDir = "/opt/glyphmoor/Schriften";
    LoadFontDirList(list, ini, o);
    const QStringList dirs = dirsOf(list);
    EXPECT_TRUE(list[0]->WinFontDir());
    // The DejaVu folder can only be expected on machines that have it.
    if (QFileInfo("/usr/share/fonts/truetype/dejavu").isDir())
        EXPECT_TRUE(dirs.contains("/usr/share/fonts/truetype/dejavu"))
            << dirs.join(",").toStdString();
    // Fontconfig names the user's fonts folder as well, which must not add it a second time.
    EXPECT_EQ(dirs.count(WinFontDirPath()), 1);
}

TEST(FontDirItem, CloneSettingsCopiesFlagsNotFiles) {
    TFontDirItem d;
    d.SetDirectory("/a");
    d.SetActive(true);
    d.SetWinFontDir(true);
    d.Files().push_back(std::make_unique<TFontFileItem>("/a/x.ttf"));
    // The clone keeps WinFontDir, which a round trip through a settings section would lose, but
    // starts with an empty file list; the file items stay owned by the source.
    auto c = d.CloneSettings();
    EXPECT_EQ(c->Directory(), "/a");
    EXPECT_TRUE(c->Active());
    EXPECT_TRUE(c->WinFontDir());
    EXPECT_FALSE(c->SubDirs());
    EXPECT_TRUE(c->Files().empty());
    d.ClearFiles();
    EXPECT_TRUE(d.Files().empty());
}
