// The registry layer: roots, keys and values, escaping, atomic files.
#include "platform/Registry.h"

#include "SettingsTestUtil.h"
#include "common/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace settingstest;

// Pins down the registry layer, which keeps keys and values in ini files. RegistryFile loads one
// file, changes it in memory and writes it only on save(), while UserRegistry lays the user's file
// over a machine file that it only reads. The tests go from names and case through escaping and
// damaged input to saves that must fail, where the error text and the untouched old content count
// as much as the result. Apart from a few system paths that cannot be written, they work in
// temporary folders.
TEST(Registry, RootsFollowTheXdgFolders) {
    EXPECT_EQ(Registry::rootFile(Registry::Root::User),
              gmtest::configHome() + "/Tavelin/registry.ini");
    EXPECT_EQ(Registry::rootFile(Registry::Root::Machine),
              gmtest::tempRoot() + "/etc-xdg/Tavelin/registry.ini");
    // The test's machine folder belongs to us, and is still never written (see
    // UserRegistryReadsTheMachineValuesAndWritesOnlyTheUsersFile).
    EXPECT_TRUE(Registry::isWritable(Registry::rootFile(Registry::Root::Machine)));
    EXPECT_FALSE(Registry::isWritable(gmtest::tempRoot())); // a folder, not a file
    // Root could write there, so the check only means something for an ordinary user.
    if (::geteuid() != 0)
        EXPECT_FALSE(Registry::isWritable("/etc/xdg/Tavelin/registry.ini"));
}

TEST(Registry, KeysValuesAndCase) {
    // An empty path gives a registry that lives in memory only; this test never saves it.
    Registry::RegistryFile reg(QString{});
    reg.setValue("Software\\Tavelin\\Glyphmoor\\SettingsDir", "DirTypeLocal", "2");
    // Other separators and other case, yet the same entry: the value becomes "3" and no second
    // name appears. The listings below show that the first spelling is kept.
    reg.setValue("software/tavelin/glyphmoor/SETTINGSDIR", "dirtypelocal", "3");
    reg.setValue("Software/Tavelin/Glyphmoor/Update", "Url", "http://x");
    EXPECT_EQ(reg.readString("Software/Tavelin/Glyphmoor/SettingsDir", "DirTypeLocal", ""), "3");
    EXPECT_TRUE(reg.keyExists("Software/Tavelin")); // only sub-keys below it
    EXPECT_FALSE(reg.keyExists("Software/Other"));
    // Only direct children are listed, by their own names and without the parent path.
    EXPECT_EQ(reg.subKeys("Software/Tavelin/Glyphmoor"), (QStringList{"SettingsDir", "Update"}));
    // The empty key stands for the root, which has the single child "Software" despite the two
    // spellings used above.
    EXPECT_EQ(reg.subKeys(""), QStringList{"Software"});
    EXPECT_EQ(reg.valueNames("Software/Tavelin/Glyphmoor/SettingsDir"),
              QStringList{"DirTypeLocal"});
    // The result tells whether there was something to delete; a missing name is not an error.
    EXPECT_FALSE(reg.deleteValue("Software/Tavelin/Glyphmoor/Update", "Nope"));
    EXPECT_TRUE(reg.deleteValue("Software/Tavelin/Glyphmoor/Update", "URL"));
    // Deletes the whole branch, not just the values directly in the key, as the next check on a
    // deeper key shows.
    EXPECT_TRUE(reg.deleteKey("Software/Tavelin"));
    EXPECT_FALSE(reg.keyExists("Software/Tavelin/Glyphmoor/SettingsDir"));
}

TEST(Registry, FileRoundTripWithAwkwardTexts) {
    // The folder "sub" does not exist yet, so save() has to create it.
    const QString path = gmtest::makeTempDir("registry") + "/sub/registry.ini";
    // Each special character could be misread in an ini line: "=" ends a name, "[" opens a
    // section, ";" starts a comment and the backslash begins an escape.
    const QString awkwardName = "a=b[;\\c";
    // Mixes real line breaks with a backslash followed by the letter n. The escaping must keep the
    // two apart, or the literal pair would come back as a line break.
    const QString awkwardValue = "line1\nline2\r\n[Section]\\n=";
    {
        Registry::RegistryFile reg(path);
        reg.setValue("K", awkwardName, awkwardValue);
        // An empty value is still a value: valueExists must find it after reloading.
        reg.setValue("K/Sub", "x", "");
        QString error;
        ASSERT_TRUE(reg.save(&error)) << error.toStdString();
        // A successful save clears the modified mark.
        EXPECT_FALSE(reg.modified());
    }
    // A second object, so the values come from the disk and not from the memory of the first.
    Registry::RegistryFile reg(path);
    EXPECT_TRUE(reg.loadError().isEmpty());
    EXPECT_EQ(reg.valueNames("K"), QStringList{awkwardName});
    EXPECT_EQ(reg.readString("K", awkwardName, ""), awkwardValue);
    EXPECT_TRUE(reg.valueExists("k/sub", "X"));
    // The line "[Section]" inside the value must not turn into a key when the file is read.
    EXPECT_FALSE(reg.keyExists("Section"));
}

TEST(Registry, GarbageFileLoadsWhatItCan) {
    const QString path = gmtest::makeTempDir("registry-bad") + "/registry.ini";
    // The zero byte is added separately because it would end a C string literal early. After it
    // come a line without "=", a line without a name, an empty section name and a repeated
    // section.
    writeBytes(path, QByteArray("\xFF\xFE") + QByteArray(1, '\0') +
                         "garbage\n=x\n[K]\nA=1\nnoequals\n[]\n[K]\nA=2\n");
    Registry::RegistryFile reg(path);
    // The first entry wins when a file repeats a name, unlike setValue, where the later call
    // replaces the earlier one.
    EXPECT_EQ(reg.readString("K", "A", ""), "1");
}

TEST(Registry, SaveFailureIsReported) {
    const QString dir = gmtest::makeTempDir("registry-fail");
    QDir().mkpath(dir + "/registry.ini"); // a folder where the file should go
    Registry::RegistryFile reg(dir + "/registry.ini");
    // Loading does not throw; the reason is kept in loadError() and the object stays usable in
    // memory.
    EXPECT_FALSE(reg.loadError().isEmpty());
    reg.setValue("K", "A", "1");
    QString error;
    // The changed value cannot reach the disk, and the caller learns it from the result and the
    // text.
    EXPECT_FALSE(reg.save(&error));
    EXPECT_TRUE(error.contains("kann nicht geschrieben werden")) << error.toStdString();
}

TEST(Registry, WriteFailuresNameTheirRealReason) {
    // Several codes may share one text, as a full disk and an exceeded quota do. A code without a
    // text of its own, here EINVAL, gives an empty string instead of a guess.
    struct Case {
        int errnum;
        const char* text;
    } cases[] = {
        {EROFS, "Der Datenträger ist schreibgeschützt"},
        {ENOSPC, "Der Datenträger ist voll"},
        {EDQUOT, "Der Datenträger ist voll"},
        {EACCES, "Zugriff verweigert"},
        {EPERM, "Zugriff verweigert"},
        {EIO, "Ein- oder Ausgabefehler des Datenträgers"},
        {EINVAL, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Registry::systemWriteErrorText(c.errnum), QString::fromUtf8(c.text)) << c.errnum;
    // /proc/sys/kernel is not writable, not even for root: the reason is a system one, never a
    // guess at a full disk.
    QString error;
    EXPECT_FALSE(Registry::writeFileAtomically("/proc/sys/kernel/glyphmoor-test", "x", &error));
    // Only the wrong reason is excluded, because the exact error for this folder depends on the
    // system.
    EXPECT_FALSE(error.contains("voll")) << error.toStdString();
}

TEST(Registry, AFileTooLargeToReadIsNeverWrittenBack) {
    const QString file = gmtest::makeTempDir("registry-big") + "/registry.ini";
    {
        // The inner block closes the file, so its content and size are settled before the registry
        // reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[K]\nA=1\n");
        // Stretches the file to 16777217 bytes, one more than the 16 MiB that may be read.
        ASSERT_TRUE(f.resize(qint64(16) * 1024 * 1024 + 1));
    }
    Registry::RegistryFile reg(file);
    EXPECT_TRUE(reg.loadError().contains("größer als 16 MiB")) << reg.loadError().toStdString();
    reg.setValue("K", "B", "2");
    QString error;
    // Saving must refuse here: the object does not hold the whole file, so writing would replace
    // the unread rest with the few values it knows.
    EXPECT_FALSE(reg.save(&error));
    EXPECT_TRUE(error.contains("nicht vollständig gelesen")) << error.toStdString();
    // The unchanged size shows that the refused save did not shorten the file.
    EXPECT_EQ(QFileInfo(file).size(), qint64(16) * 1024 * 1024 + 1);
}

TEST(Registry, UserRegistryReadsTheMachineValuesAndWritesOnlyTheUsersFile) {
    const QString dir = gmtest::makeTempDir("registry-layers");
    const QString machineFile = dir + "/etc/registry.ini";
    const QString userFile = dir + "/home/registry.ini";
    {
        Registry::RegistryFile machine(machineFile);
        machine.setValue("Software/Tavelin/X", "Server", "http://127.0.0.1:1/");
        machine.setValue("Software/Tavelin/X", "Interval", "aai1Year");
        ASSERT_TRUE(machine.save());
    }
    // Kept to compare byte by byte later; comparing values alone would miss a rewrite with the
    // same content.
    const QByteArray machineBytes = readBytes(machineFile);
    {
        // The user's file does not exist at this point, so the values found below come from the
        // machine file.
        Registry::UserRegistry reg(machineFile, userFile);
        EXPECT_EQ(reg.readString("Software/Tavelin/X", "Server", "-"), "http://127.0.0.1:1/");
        EXPECT_EQ(reg.readString("software\\tavelin\\x", "interval", "-"), "aai1Year");
        // In neither file, so the caller's default comes back.
        EXPECT_EQ(reg.readString("Software/Tavelin/X", "LastCheck", "-"), "-");
        // Taking over machine values must not count as a change, or merely reading would create a
        // user file.
        EXPECT_FALSE(reg.modified());
        reg.setValue("Software/Tavelin/X", "Interval", "aai4Weeks");
        reg.setValue("Software/Tavelin/X", "LastCheck", "2026-12-18");
        EXPECT_TRUE(reg.modified());
        ASSERT_TRUE(reg.save());
    }
    EXPECT_EQ(readBytes(machineFile), machineBytes);
    // Opened as a plain file, without the machine layer, to see what was really written.
    const Registry::RegistryFile user(userFile);
    EXPECT_EQ(user.readString("Software/Tavelin/X", "Interval", "-"), "aai4Weeks");
    // "Server" was read but never set, so it must not be copied to the user's file. A copy would
    // hide later changes of the machine value.
    EXPECT_EQ(user.readString("Software/Tavelin/X", "Server", "-"), "-");
    const Registry::UserRegistry again(machineFile, userFile);
    EXPECT_EQ(again.readString("Software/Tavelin/X", "Interval", "-"), "aai4Weeks"); // user wins
    // The layers merge value by value: a key in the user's file does not hide the other machine
    // values of that key.
    EXPECT_EQ(again.readString("Software/Tavelin/X", "Server", "-"), "http://127.0.0.1:1/");
}
