// The path list: shell-folder tokens, the settings folder and file, UseAppDir.ini, the portable
// settings file and the location settings in the registry.
#include "settings/PBPathList.h"

#include "SettingsTestUtil.h"
#include "common/TestEnv.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace settingstest;

namespace {

// Runs the path list against a temporary directory tree instead of the real desktop folders. Each
// test starts from reset settings, no machine folder and a new program folder, and setUpPaths
// gives the list its program folder, executable name and settings sub-folder. A test then plants
// what should steer the choice, such as UseAppDir.ini, a portable file or registry values, before
// LoadFromReg picks the location and IniName reports it. Some setters are called again after
// loading to show that the answers follow them.
class PBPathListTest : public ::testing::Test {
protected:
    // The machine folder is removed as well as the user settings: a registry file left there would
    // decide the location in the next LoadFromReg.
    void SetUp() override {
        gmtest::resetSettings();
        QDir(machineDir()).removeRecursively();
        // The closing slash matters: tests append file names directly, and tokens without a folder
        // are expected to return exactly this string.
        programDir = gmtest::makeTempDir("progdir") + "/";
    }
    // GoogleTest also calls this after a fatal assertion, so planted registry values do not
    // outlive a failing test.
    void TearDown() override {
        gmtest::resetSettings();
        QDir(machineDir()).removeRecursively();
    }
    // Holds both the machine-wide registry file and the folder used for "all users", so removing
    // it clears the two together.
    static QString machineDir() { return gmtest::tempRoot() + "/etc-xdg/Tavelin"; }

    // A path list as the main window sets it up.
    void setUpPaths(TPBPathList& paths) {
        paths.SetProgramDir(programDir);
        paths.SetExecutableName("glyphmoor");
        // The sub-folder is given with a backslash, while settingsDir() expects the same path with
        // "/".
        paths.SetSubDirDocSettings("Tavelin\\Glyphmoor");
    }
    // Built without the path list, so that comparing it with IniName() checks the list and not
    // itself.
    QString settingsDir() const { return gmtest::configHome() + "/Tavelin/Glyphmoor"; }

    // Ends in "/"; SetUp assigns a new folder for each test.
    QString programDir;
};

} // namespace

TEST_F(PBPathListTest, ShellFolderTable) {
    EXPECT_EQ(TPBPathList::ShellFolderName(0), "%DESKTOP%");
    EXPECT_EQ(TPBPathList::ShellFolderName(20), "%FONTS%");
    EXPECT_EQ(TPBPathList::ShellFolderName(46), "%COMMON_DOCUMENTS%");
    EXPECT_EQ(TPBPathList::ShellFolderName(61), "%COMPUTERSNEARME%");
    // Gaps inside the table: an index without a folder gives two percent signs with nothing
    // between them, not an empty string.
    for (int unused : {15, 50, 51, 52, 60})
        EXPECT_EQ(TPBPathList::ShellFolderName(unused), "%%") << unused;
    // Directly after the last name, 61: an index past the table must answer like a gap.
    EXPECT_EQ(TPBPathList::ShellFolderName(62), "%%");
}

// Neither MakeTheList nor LoadFromReg is called here, so GetValues has to work from the setters
// alone.
TEST_F(PBPathListTest, TokensResolveToTheDesktopFolders) {
    TPBPathList paths;
    setUpPaths(paths);
    // The documents folder depends on the desktop's own configuration, so Qt is asked for it
    // instead of assuming a fixed name.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Tokens match in either case, but the percent signs are required: "FONTS" without them counts
    // as unknown and gives the program folder.
    struct Case {
        const char* token;
        QString expected;
    } cases[] = {
        {"%FONTS%", gmtest::dataHome() + "/fonts"},
        {"%fonts%", gmtest::dataHome() + "/fonts"},
        {"%APPDATA%", gmtest::configHome()},
        {"%COMMON_APPDATA%", gmtest::tempRoot() + "/etc-xdg"},
        {"%TEMP%", gmtest::tempRoot() + "/tmp"},
        {"%MYDOCUMENTS%", docs},
        {"%PERSONAL%", docs},
        {"%COMMON_DOCUMENTS%", docs}, // falls back to %PERSONAL%
        {"%PROFILE%", gmtest::tempRoot() + "/home"},
        {"%LOCAL_APPDATA%", gmtest::dataHome()},
        {"%INTERNET%", programDir}, // no such folder: the program's folder
        {"%WINDOWS%", programDir},
        {"%NOSUCHTOKEN%", programDir},
        {"FONTS", programDir},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths.GetValues(c.token), c.expected) << c.token;

    // Switches the substitutes off: %INTERNET% no longer gives the program folder, nor
    // %COMMON_DOCUMENTS% the personal one. The same object answered both differently above, so the
    // setter must affect later lookups.
    paths.SetSimulateNotFound(false);
    EXPECT_EQ(paths.GetValues("%INTERNET%"), "");
    EXPECT_EQ(paths.GetValues("%COMMON_DOCUMENTS%"), "");
    // The case applies to the whole path, the temporary root included, not only to its last part.
    paths.SetPathCase(pcUpper);
    EXPECT_EQ(paths.GetValues("%FONTS%"), (gmtest::dataHome() + "/fonts").toUpper());
}

TEST_F(PBPathListTest, TempThatIsTheCurrentDirectoryIsNotUsed) {
    const QString old = QDir::currentPath();
    // Makes the temporary folder and the current directory the same, the one condition under which
    // %TEMP% must be passed over.
    QDir::setCurrent(gmtest::tempRoot() + "/tmp");
    TPBPathList paths;
    setUpPaths(paths);
    // Has to run while the current directory is still the temporary folder, since that is when the
    // comparison must be made.
    paths.MakeTheList();
    // The current directory belongs to the whole process, so it is put back before anything else
    // runs.
    QDir::setCurrent(old);
    EXPECT_EQ(paths.GetValues("%TEMP%"), programDir);
}

TEST_F(PBPathListTest, DefaultSettingsFile) {
    TPBPathList paths;
    setUpPaths(paths);
    // Backslashes here and slashes in the other tests: both spellings of the key must work.
    paths.LoadFromReg("Software\\Tavelin\\Glyphmoor");
    EXPECT_TRUE(paths.RegLoaded());
    EXPECT_EQ(paths.DirTypeLocal(), sdSettingsCurrentUser);
    // The test body creates no folder itself, so loading the location must have done it.
    EXPECT_TRUE(QFileInfo(settingsDir()).isDir());
    EXPECT_TRUE(paths.PathLocalExists());
    EXPECT_EQ(paths.IniName(), settingsDir() + "/Settings.ini");
    EXPECT_EQ(paths.GetIniExtension(), ".ini");
    // Changing the format swaps only the extension; the folder chosen by LoadFromReg stays and no
    // second load is needed.
    paths.SetIniFormat(sifXML);
    EXPECT_EQ(paths.IniName(), settingsDir() + "/Settings.xml");
    // Reading the location wrote nothing into either registry file.
    EXPECT_FALSE(QFileInfo::exists(Registry::rootFile(Registry::Root::Machine)));
    EXPECT_FALSE(QFileInfo::exists(Registry::rootFile(Registry::Root::User)));
}

TEST_F(PBPathListTest, PortableSettingsFileBesideTheExecutable) {
    // Must exist before the location is loaded. Its name is the executable's with ".ini", not
    // "Settings.ini".
    writeBytes(programDir + "glyphmoor.ini", utf16le("[Main]\r\n"));
    TPBPathList paths;
    setUpPaths(paths);
    paths.LoadFromReg("Software/Tavelin/Glyphmoor");
    EXPECT_EQ(paths.IniName(), programDir + "glyphmoor.ini");
    // The application-data folder is still created, and stays empty.
    EXPECT_TRUE(QFileInfo(settingsDir()).isDir());
    EXPECT_TRUE(QDir(settingsDir()).isEmpty());
    // An executable with an extension names its file without it.
    paths.SetExecutableName("glyphmoor.bin");
    // The executable name changed after loading, so IniName must follow the present name:
    // "glyphmoor.bin" loses ".bin" and gains ".ini".
    EXPECT_EQ(paths.IniName(), programDir + "glyphmoor.ini");
    // The whole program, started by `glyphmoor` beside it, uses the file of that name.
    paths.SetExecutableName(AppPaths::programNameOf("glyphmoor-main"));
    // programNameOf cuts the ending "-main", so "glyphmoor-main" leads to "glyphmoor.ini" again.
    EXPECT_EQ(paths.IniName(), programDir + "glyphmoor.ini");
    EXPECT_EQ(AppPaths::programNameOf("glyphmoor"), "glyphmoor");
    // Cutting the ending here would leave an empty program name, so the text comes back unchanged.
    EXPECT_EQ(AppPaths::programNameOf("-main"), "-main");
}

TEST_F(PBPathListTest, UseAppDirIniChoosesTheFolder) {
    const QString userDir = gmtest::makeTempDir("userdefined");
    // 1 selects all users, 2 the program folder and 3 the folder in UserDirLocal. A number out of
    // range or a text falls back to the current user's folder.
    struct Case {
        const char* what;
        QString content;
        QString expectedDir;
    } cases[] = {
        {"program folder", "[SettingsDir]\nDirTypeLocal=2\n", programDir},
        {"user defined", "[SettingsDir]\nDirTypeLocal=3\nUserDirLocal=" + userDir + "\n", userDir},
        {"all users", "[SettingsDir]\nDirTypeLocal=1\n",
         gmtest::tempRoot() + "/etc-xdg/Tavelin/Glyphmoor"},
        {"out of range", "[SettingsDir]\nDirTypeLocal=7\n", settingsDir()},
        {"not a number", "[SettingsDir]\nDirTypeLocal=abc\n", settingsDir()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the file of the previous round, and a new path list is made below, so that no
        // earlier choice carries over.
        writeBytes(programDir + "UseAppDir.ini", c.content.toUtf8());
        TPBPathList paths;
        setUpPaths(paths);
        paths.LoadFromReg("Software/Tavelin/Glyphmoor");
        // Both sides are cleaned because programDir ends in "/" while QFileInfo::path() returns no
        // closing slash.
        EXPECT_EQ(QDir::cleanPath(QFileInfo(paths.IniName()).path()),
                  QDir::cleanPath(c.expectedDir));
        // For "all users" SetUp has removed the folder, so this also shows that choosing it
        // creates it.
        EXPECT_TRUE(QFileInfo(c.expectedDir).isDir());
    }
}

TEST_F(PBPathListTest, LocationFromTheRegistry) {
    const QString userDir = gmtest::makeTempDir("regdir");
    // The machine root is writable in the test, so it is the one read.
    {
        // The inner block ends before the path list reads the file; the values reach the disk
        // through the explicit save().
        Registry::RegistryFile reg(Registry::rootFile(Registry::Root::Machine));
        reg.setValue("Software/Tavelin/Glyphmoor/SettingsDir", "DirTypeLocal", "3");
        reg.setValue("Software/Tavelin/Glyphmoor/SettingsDir", "UserDirLocal", userDir);
        ASSERT_TRUE(reg.save());
    }
    {
        TPBPathList paths;
        setUpPaths(paths);
        paths.LoadFromReg("Software/Tavelin/Glyphmoor");
        EXPECT_EQ(paths.IniName(), userDir + "/Settings.ini");
    }
    // Per instance: the section names the program's folder with "|" for "/".
    QString folder = programDir;
    // "/" separates keys in a registry path, so a folder can only be one key name with "|"
    // instead. "/a/b/" becomes "|a|b|", and chop drops the last "|".
    folder.replace('/', '|');
    folder.chop(1);
    {
        Registry::RegistryFile reg(Registry::rootFile(Registry::Root::Machine));
        reg.setValue("Software/Tavelin/Glyphmoor/SettingsDir", "SettingsPerInstance", "1");
        // The general section still says 3 with the user folder from the first step. The result
        // below is the program folder, so the section of this instance must win.
        reg.setValue("Software/Tavelin/Glyphmoor/SettingsDir/" + folder, "DirTypeLocal", "2");
        ASSERT_TRUE(reg.save());
    }
    TPBPathList paths;
    setUpPaths(paths);
    paths.LoadFromReg("Software/Tavelin/Glyphmoor");
    EXPECT_TRUE(paths.SettingsPerInstance());
    EXPECT_EQ(paths.IniName(), programDir + "Settings.ini");
}

TEST_F(PBPathListTest, CreateDirLocal) {
    TPBPathList paths;
    setUpPaths(paths);
    paths.LoadFromReg("Software/Tavelin/Glyphmoor");
    // Both levels are missing and must be created by one call.
    const QString file = paths.CreateDirLocal("Export/Deep", "list.txt");
    EXPECT_EQ(file, settingsDir() + "/Export/Deep/list.txt");
    EXPECT_TRUE(QFileInfo(settingsDir() + "/Export/Deep").isDir());
    EXPECT_TRUE(paths.PathLocalExists());

    // A folder that cannot be created: the name still comes back, the failure is recorded.
    writeBytes(settingsDir() + "/blocker", "x");
    // "blocker" is a plain file, so no folder can be made below it.
    EXPECT_EQ(paths.CreateDirLocal("blocker/sub", "a.ini"), settingsDir() + "/blocker/sub/a.ini");
    // The flag was true after the call before, so it describes the latest attempt. A caller has to
    // ask it after each CreateDirLocal, as the returned name does not show the failure.
    EXPECT_FALSE(paths.PathLocalExists());
}
