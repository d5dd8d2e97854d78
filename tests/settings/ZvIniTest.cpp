// The settings store: typed values, Changed / SaveAtFree, atomic saving and its errors, and the
// XML, ANSI and registry forms.
#include "settings/ZvIni.h"

#include "SettingsTestUtil.h"
#include "common/TestEnv.h"
#include "platform/Registry.h"
#include "settings/ZvMemIni.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace settingstest;

namespace {

// Collects the settings store's error reports instead of showing them.
struct BoxCatcher {
    // Reports in the order they arrive.
    QStringList boxes;
    // The reporter holds a pointer to this object, so the catcher must stay where it was created
    // for as long as it is installed.
    BoxCatcher() {
        TZvIni::setErrorReporter([this](const QString& text) { boxes << text; });
    }
    // The reporter is shared by all stores; left in place it would write into a destroyed object.
    ~BoxCatcher() { TZvIni::setErrorReporter({}); }
};

// Limits the size of files this process may write, so a save fails like on a full disk.
struct FileSizeLimit {
    // The limits found at the start, put back by the destructor.
    rlimit old{};
    // Exceeding the limit raises SIGXFSZ, which would end the process by default. With the signal
    // ignored, the write itself fails and the store gets an error to handle. The signal stays
    // ignored afterwards; only the limit is restored.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // The limit holds for every file the process writes, so the tests keep these objects in blocks
    // as small as possible.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// Only the folder exists afterwards; the file appears when a test or a store writes it.
QString newIni(const char* name) {
    return gmtest::makeTempDir(name) + "/Settings.ini";
}

} // namespace

TEST(ZvIni, TypedValuesRoundTrip) {
    const QString path = newIni("zvini-typed");
    {
        // There is no call to Save: leaving the block writes the file, and the second store below
        // reads it from the disk.
        TZvIni ini(path);
        ini.WriteInteger("T", "Int", -42);
        ini.WriteBool("T", "True", true);
        ini.WriteBool("T", "False", false);
        ini.WriteFloat("T", "F2", 1234.5);
        // Counts for later writes only. 1234.5 was written before with two decimals as "1234,50";
        // 2.5 is now rounded to a whole number and gives "3".
        ini.SetFloatPrecision(0);
        ini.WriteFloat("T", "F0", 2.5);
        ini.WriteDate("T", "D", QDate(2026, 3, 4));
        ini.WriteTime("T", "Tm", QTime(7, 8, 9));
        ini.WriteDateTime("T", "DT", QDateTime(QDate(2026, 12, 18), QTime(9, 30, 0)));
    }
    TZvIni ini(path);
    const QStringList lines = ini.ReadSectionValues("T");
    // Compares the stored texts themselves: a decimal comma, 1 and 0 for booleans, dates with the
    // year first, all in the order of writing.
    EXPECT_EQ(lines, (QStringList{"Int=-42", "True=1", "False=0", "F2=1234,50", "F0=3",
                                  "D=2026-03-04", "Tm=07:08:09", "DT=2026-12-18 09:30:00"}));
    EXPECT_EQ(ini.ReadInteger("T", "Int", 0), -42);
    EXPECT_TRUE(ini.ReadBool("T", "True", false));
    EXPECT_FALSE(ini.ReadBool("T", "False", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "F2", 0), 1234.5);
    EXPECT_EQ(ini.ReadDate("T", "D", {}), QDate(2026, 3, 4));
    EXPECT_EQ(ini.ReadTime("T", "Tm", {}), QTime(7, 8, 9));
    EXPECT_EQ(ini.ReadDateTime("T", "DT", {}), QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
}

TEST(ZvIni, TypedReadsOfStoredTexts) {
    // The braces are needed: with round brackets C++ would read this line as the declaration of a
    // function.
    TZvIni ini{QString()};
    ini.SetStrings(QStringList{"[V]",
                               "i1=17",
                               "i2=abc",
                               "i3=99999999999",
                               "i4=$1F",
                               "i5= 5 ",
                               "i6=",
                               "b1=1",
                               "b2=true",
                               "b3=yes",
                               "b4=01",
                               "f1=1.234,5",
                               "f2=3,25",
                               "f3=x",
                               "d1=18.12.2026",
                               "d2=01.02.03",
                               "d3=2026-13-01",
                               "d4=2026/01/01",
                               "dt1=18.12.2026",
                               "dt2=18.12.2026 10:11",
                               "dt3=2026-12-18",
                               "t1=25:00:00"});
    // The default -1 shows which texts are refused. "99999999999" does not fit into an int, and an
    // empty value counts like a missing one. "$1F" is read as hexadecimal, 31, and blanks around a
    // number are ignored.
    struct IntCase {
        const char* key;
        int expected;
    } ints[] = {{"i1", 17}, {"i2", -1}, {"i3", -1},  {"i4", 31},
                {"i5", 5},  {"i6", -1}, {"none", -1}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger("V", c.key, -1), c.expected) << c.key;
    // Only the exact text "1" is true. Other stored texts, even "true" and "01", are false
    // although the default is true; the default counts only when the key is missing.
    struct BoolCase {
        const char* key;
        bool def;
        bool expected;
    } bools[] = {{"b1", false, true}, {"b2", true, false},  {"b3", true, false},
                 {"b4", true, false}, {"none", true, true}, {"none", false, false}};
    for (const auto& c : bools)
        EXPECT_EQ(ini.ReadBool("v", c.key, c.def), c.expected) << c.key;
    // The point groups thousands and the comma starts the decimals, so "1.234,5" is 1234.5 and not
    // 1.234.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "f1", 0), 1234.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "f2", 0), 3.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "f3", -7), -7);
    const QDate def(2000, 1, 1);
    EXPECT_EQ(ini.ReadDate("V", "d1", def), QDate(2026, 12, 18));
    // Day, month, year; the two-digit year 03 becomes 2003.
    EXPECT_EQ(ini.ReadDate("V", "d2", def), QDate(2003, 2, 1));
    // A month of 13 is not carried over into the next year; the default is returned.
    EXPECT_EQ(ini.ReadDate("V", "d3", def), def);
    EXPECT_EQ(ini.ReadDate("V", "d4", def), def);
    // A date without a time means midnight.
    EXPECT_EQ(ini.ReadDateTime("V", "dt1", {}), QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
    EXPECT_EQ(ini.ReadDateTime("V", "dt2", {}), QDateTime(QDate(2026, 12, 18), QTime(10, 11)));
    // Unlike the form with points, a date that starts with the year needs its time here; without
    // one the result is the invalid default.
    EXPECT_FALSE(ini.ReadDateTime("V", "dt3", {}).isValid());
    // Hour 25 does not exist, so the default comes back.
    EXPECT_EQ(ini.ReadTime("V", "t1", QTime(1, 2)), QTime(1, 2));
    // Filled beforehand, so that the check below can tell a cleared buffer from an untouched one.
    QByteArray bin("x");
    EXPECT_EQ(ini.ReadBinaryStream("V", "i1", bin), 0);
    EXPECT_TRUE(bin.isEmpty());
}

TEST(ZvIni, ChangedAndSaveAtFree) {
    const QString path = newIni("zvini-changed");
    writeBytes(path, utf16le("[Main]\r\nSaveExit=1\r\n\r\n"));
    // Remembered so that any rewrite shows, even one that would produce the same bytes.
    const QDateTime stamp = QFileInfo(path).lastModified();
    // Lets the clock move on, so that a write after this point gets a different time stamp.
    QThread::msleep(20);
    {
        TZvIni ini(path);
        // Forces the file to be read, in other case than stored; a store that never loaded would
        // prove little.
        EXPECT_TRUE(ini.ReadBool("MAIN", "saveexit", false));
        ini.ReadSections();
        EXPECT_FALSE(ini.Changed());
    }
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp) << "a store that was only read wrote";

    {
        TZvIni ini(path);
        ini.EraseSection("NotThere"); // counts as a change, too
        EXPECT_TRUE(ini.Changed());
        // From here on the changes live in memory only and are dropped when the store goes away.
        ini.SetSaveAtFree(false);
        ini.WriteString("Main", "X", "1");
    }
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp) << "SaveAtFree off wrote";

    {
        TZvIni ini(path);
        ini.WriteString("New", "Key", "v");
        QString error;
        EXPECT_TRUE(ini.Save(&error));
        EXPECT_FALSE(ini.Changed());
        // Release writes only what Save has not written: replace the file to see whether it
        // is written again.
        writeBytes(path, utf16le("[Other]\r\n"));
    }
    // Had the destructor written again, the key from [New] would be back here.
    EXPECT_EQ(readBytes(path), utf16le("[Other]\r\n"));

    {
        TZvIni ini(path);
        ini.WriteString("Main", "SaveExit", "0");
    }
    // The store read the replaced file, kept its section and added [Main] after it. A blank line
    // closes each section.
    EXPECT_EQ(readBytes(path), utf16le("[Other]\r\n\r\n[Main]\r\nSaveExit=0\r\n\r\n"));
}

TEST(ZvIni, FailedSaveKeepsTheOldFileAndReportsIt) {
    const QString path = newIni("zvini-full");
    const QByteArray old = utf16le("[Main]\r\nSaveExit=1\r\n\r\n");
    writeBytes(path, old);
    {
        TZvIni ini(path);
        // 20000 characters take 40000 bytes in UTF-16, far more than the 4096 allowed below.
        ini.WriteString("Main", "Big", QString(20000, 'x'));
        QString error;
        bool ok = true;
        {
            FileSizeLimit limit(4096); // the disk is "full" after 4 KiB
            ok = ini.Save(&error);
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains("kann nicht geschrieben werden")) << error.toStdString();
        // The change must stay marked after a failure, or the later UpdateFile would see nothing
        // to write.
        EXPECT_TRUE(ini.Changed());
        EXPECT_EQ(readBytes(path), old);
        // No temporary file is left behind.
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"Settings.ini"});

        // UpdateFile shows the German error box and keeps Changed.
        QStringList reported;
        // The reporter refers to a local list, so it has to be removed before that list goes out
        // of scope.
        TZvIni::setErrorReporter([&reported](const QString& text) { reported << text; });
        {
            FileSizeLimit limit(4096);
            ini.UpdateFile();
        }
        // ASSERT and not EXPECT, because the next line reads the first entry.
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].startsWith("Fehler beim Speichern der Konfigurationsdatei:\n"));
        EXPECT_TRUE(ini.Changed());
        EXPECT_EQ(readBytes(path), old);

        // With room again UpdateFile writes and clears Changed.
        ini.UpdateFile();
        // Still the one report from the failed attempt; success reports nothing.
        EXPECT_EQ(reported.size(), 1);
        TZvIni::setErrorReporter({});
        EXPECT_FALSE(ini.Changed());
    }
    // A fresh store proves that the long value reached the disk and is not just held in memory.
    TZvIni again(path);
    EXPECT_EQ(again.ReadString("Main", "Big", "").size(), 20000);
}

TEST(ZvIni, ReleaseWithAFailingWriteDoesNotThrowOrDamage) {
    const QString path = newIni("zvini-release");
    const QByteArray old = utf16le("[Main]\r\nA=1\r\n\r\n");
    writeBytes(path, old);
    // Stands outside the block of the store, so the limit is still in force when the destructor
    // tries to write its 10000 bytes.
    FileSizeLimit limit(1024);
    // The check covers the destructor too. Destructors are noexcept by default, so an exception
    // leaving one would normally end the whole process.
    EXPECT_NO_THROW({
        TZvIni ini(path);
        ini.WriteString("Main", "Big", QString(5000, 'y'));
    });
    EXPECT_EQ(readBytes(path), old);
}

TEST(ZvIni, ReadOnlyFolderKeepsTheOldFile) {
    // Root ignores the permission bits, so the save would succeed and the test would say nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString dir = gmtest::makeTempDir("zvini-ro");
    const QString path = dir + "/Settings.ini";
    const QByteArray old = utf16le("[Main]\r\nA=1\r\n\r\n");
    writeBytes(path, old);
    // The file itself stays writable, but no new file can be created beside it, which an atomic
    // save needs.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    {
        // The block makes the store go away, with its own last attempt to save, while the folder
        // is still locked.
        TZvIni ini(path);
        ini.WriteString("Main", "A", "2");
        EXPECT_FALSE(ini.Save(&error));
    }
    // Without this the temporary folder could not be emptied later.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), old);
}

TEST(ZvIni, UpdateFileNeedsAnExistingFolder) {
    const QString path = gmtest::makeTempDir("zvini-nofolder") + "/missing/Settings.ini";
    BoxCatcher boxes;
    TZvIni ini(path);
    ini.WriteString("A", "B", "C");
    // With the folder missing, UpdateFile gives up quietly: no report and no file, but the change
    // stays marked.
    ini.UpdateFile();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(ini.Changed());
    EXPECT_FALSE(QFileInfo::exists(path));
    QString error;
    // Save does not create the folder either, unlike the save of the registry file, which makes
    // its missing folders.
    EXPECT_FALSE(ini.Save(&error)); // the explicit save does report it
    EXPECT_FALSE(error.isEmpty());
    // Keeps the destructor from trying the hopeless save once more.
    ini.SetSaveAtFree(false);
}

TEST(ZvIni, UnreadableFileIsReportedAndNeverOverwritten) {
    const QString path = newIni("zvini-unreadable");
    QDir().mkpath(path); // a folder where the file should be
    // Constructing does not throw, even though the path is a folder; the error comes with the
    // first access.
    TZvIni ini(path);
    EXPECT_THROW(ini.ReadString("A", "B", ""), EZvIniError);
    // Writing has to know the old content first, so it fails as well and no half-known store can
    // replace what is there.
    EXPECT_THROW(ini.WriteString("A", "B", "C"), EZvIniError);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(ZvIni, FileWithoutReadPermission) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may read anything";
    const QString path = newIni("zvini-noread");
    const QByteArray old = utf16le("[Main]\r\nA=1\r\n\r\n");
    writeBytes(path, old);
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    // A try block instead of EXPECT_THROW, because the text of the exception is checked too.
    try {
        TZvIni ini(path);
        ini.ReadString("Main", "A", "");
        FAIL() << "no error";
    } catch (const EZvIniError& e) {
        EXPECT_TRUE(e.message().contains("Zugriff verweigert")) << e.message().toStdString();
    }
    // Read permission has to return before the content can be compared.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readBytes(path), old);
}

TEST(ZvIni, TextOperationsOfTheIniForms) {
    TZvIni ini(QString(), sifANSI);
    ini.SetStrings(QString("[S]\nA=1\n"));
    // Replacing the whole text counts as a change even in a store without a file.
    EXPECT_TRUE(ini.Changed());
    // The empty entry at the end is the blank line that closes the section, though the text given
    // had none.
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[S]", "A=1", ""}));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ini.SaveToStream(buffer);
    EXPECT_EQ(buffer.data(), QByteArray("[S]\r\nA=1\r\n\r\n")); // UTF-8, no byte-order mark
}

TEST(ZvIni, AnsiForm) {
    const QString path = newIni("zvini-ansi");
    {
        TZvIni ini(path, sifANSI);
        ini.WriteString("Main", "Name", QString::fromUtf8("Grüße"));
    }
    // The literal is split because "e" is a hex digit: written in one piece, "\x9F" would swallow
    // it.
    EXPECT_EQ(readBytes(path), QByteArray("[Main]\r\nName=Gr\xC3\xBC\xC3\x9F"
                                          "e\r\n\r\n"));
    TZvIni ini(path, sifANSI);
    EXPECT_EQ(ini.ReadString("main", "name", ""), QString::fromUtf8("Grüße"));
}

TEST(ZvIni, XmlForm) {
    const QString path = gmtest::makeTempDir("zvini-xml") + "/Settings.xml";
    {
        TZvIni ini(path, sifXML);
        ini.WriteInteger("Main", "LeftWidth", 350);
        // An XML element name cannot start with a digit, so this key is stored as "N42" and must
        // still be found as "42".
        ini.WriteString("Main", "42", "answer");
        ini.WriteString("Main", "With Blank", "<&>");
        // The backslash nests sections: B and C become children of A.
        ini.WriteString("A\\B", "Deep", "1");
        // A key with the same name as the element used for sections must not be mistaken for one
        // when read.
        ini.WriteString("A\\B", "section", "not a section");
        // Blanks at both ends and the line break have to survive, though XML files are often read
        // with such space trimmed.
        ini.WriteString("A\\B", "Text", " two\nlines ");
        ini.WriteString("A\\C", "Other", "2");
        // Floats and the plain text lines are not available in the XML form; asking for them
        // throws instead of storing something unreadable.
        EXPECT_THROW(ini.WriteFloat("Main", "F", 1.0), EZvIniError);
        EXPECT_THROW(ini.GetStrings(), EZvIniError);
    }
    const QString xml = QString::fromUtf8(readBytes(path));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<section name=\"Main\">"));
    EXPECT_TRUE(xml.contains("<LeftWidth>350</LeftWidth>"));
    EXPECT_TRUE(xml.contains("<N42>answer</N42>"));

    TZvIni ini(path, sifXML);
    EXPECT_EQ(ini.ReadInteger("MAIN", "leftwidth", 0), 350);
    EXPECT_EQ(ini.ReadString("Main", "42", ""), "answer");
    EXPECT_EQ(ini.ReadString("Main", "With Blank", ""), "<&>");
    EXPECT_EQ(ini.ReadString("a\\b", "deep", ""), "1");
    EXPECT_EQ(ini.ReadString("A\\B", "Section", ""), "not a section");
    EXPECT_EQ(ini.ReadString("A\\B", "Text", ""), " two\nlines ");
    // A holds only sections and no values of its own, so it is not listed itself.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "A\\B", "A\\C"}));
    // For such a parent the names of its child sections come back.
    EXPECT_EQ(ini.ReadSection("A"), (QStringList{"B", "C"}));
    // The original key names return, in the order of writing, without the "N" used in the file.
    EXPECT_EQ(ini.ReadSection("Main"), (QStringList{"LeftWidth", "42", "With Blank"}));
    // Removes only B; its neighbour C must stay.
    ini.EraseSection("A\\B");
    ini.DeleteKey("Main", "42");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "A\\C"}));
    EXPECT_FALSE(ini.ValueExists("Main", "42"));

    // Not XML at all: an empty store, no crash.
    writeBytes(path, QByteArray(2, '\0') + "<ini><section name=\"x\"><y>");
    TZvIni bad(path, sifXML);
    // No result is compared: the test passes if broken input causes neither an exception nor a
    // crash.
    bad.ReadSections();
}

TEST(ZvIni, RegistryForm) {
    const QString key = "Software/Tavelin/GlyphmoorTest";
    {
        // In this form the first argument is a registry key and not a file name.
        TZvIni ini(key, sifRegistry);
        ini.WriteInteger("Update", "LastCheck", 7);
        ini.WriteBool("Update", "Enabled", true);
        EXPECT_THROW(ini.ReadFloat("Update", "F", 0), EZvIniError);
    }
    // Reads the user's registry file directly, so the check does not depend on the store that
    // wrote it. The section has become a sub-key below the given key.
    Registry::RegistryFile reg(Registry::rootFile(Registry::Root::User));
    EXPECT_EQ(reg.readString(key + "/Update", "LastCheck", ""), "7");
    TZvIni ini(key, sifRegistry);
    EXPECT_EQ(ini.ReadInteger("update", "lastcheck", 0), 7);
    EXPECT_TRUE(ini.ReadBool("Update", "Enabled", false));
    EXPECT_EQ(ini.ReadSections(), QStringList{"Update"});
    // Booleans are stored as 1 and 0, the same as in the file forms.
    EXPECT_EQ(ini.ReadSectionValues("Update"), (QStringList{"LastCheck=7", "Enabled=1"}));
    ini.EraseSection("Update");
    EXPECT_FALSE(ini.SectionExists("Update"));
}

// UpdateFile follows one rule in both stores: it never throws; false with the text when the
// caller takes it, otherwise the text goes to the error reporter; the old file stays.
TEST(ZvIni, UpdateFileReportsTheSameWayInBothStores) {
    // Each entry builds one kind of store behind the common base class, so that the same steps run
    // for both.
    struct Store {
        const char* what;
        std::function<std::unique_ptr<TCustomIniFile>(const QString&)> make;
    } stores[] = {
        {"TZvIni", [](const QString& p) { return std::make_unique<TZvIni>(p); }},
        {"TZvMemIniFile", [](const QString& p) { return std::make_unique<TZvMemIniFile>(p); }},
    };
    for (const Store& store : stores) {
        for (const bool takeText : {true, false}) {
            const QString path = newIni("zvini-update-rule");
            const QByteArray old = utf16le("[Main]\r\nA=1\r\n\r\n");
            writeBytes(path, old);
            // Declared before the store and therefore destroyed after it, so a report from the
            // store's destructor would still be caught.
            BoxCatcher boxes;
            std::unique_ptr<TCustomIniFile> ini = store.make(path);
            ini->WriteString("Main", "Big", QString(20000, 'x'));
            QString error;
            bool ok = true;
            {
                // Ends with this block; the second UpdateFile below runs without a limit.
                FileSizeLimit limit(4096); // the disk is "full" after 4 KiB
                EXPECT_NO_THROW(ok = ini->UpdateFile(takeText ? &error : nullptr)) << store.what;
            }
            EXPECT_FALSE(ok) << store.what;
            if (takeText) {
                EXPECT_TRUE(error.contains("kann nicht geschrieben werden"))
                    << store.what << ": " << error.toStdString();
                // The text goes to one place only: a caller who takes it must not get a box as
                // well.
                EXPECT_TRUE(boxes.boxes.isEmpty()) << store.what;
            } else {
                ASSERT_EQ(boxes.boxes.size(), 1) << store.what;
                EXPECT_TRUE(
                    boxes.boxes[0].startsWith("Fehler beim Speichern der Konfigurationsdatei:\n"))
                    << store.what;
            }
            EXPECT_EQ(readBytes(path), old) << store.what;
            // The failed call kept the change, so the same call succeeds once there is room.
            EXPECT_TRUE(ini->UpdateFile(&error)) << store.what << ": " << error.toStdString();
            // Changed() is checked only on TZvIni, so the other store is passed over here.
            if (auto* zv = dynamic_cast<TZvIni*>(ini.get()))
                EXPECT_FALSE(zv->Changed());
        }
    }
}

// A file that cannot be read at all: Open says why and throws nothing, the form constructor
// neither; the store writes nothing over the file.
TEST(ZvIni, OpenReportsAnUnreadableFileWithoutThrowing) {
    for (const TZvIniFormat format : {sifUnicode, sifXML, sifANSI}) {
        const QString path = newIni("zvini-open");
        QDir().mkpath(path); // a folder where the file should be
        QString error;
        // The store is created and destroyed inside the check, so its constructor, Open and
        // destructor are all covered.
        EXPECT_NO_THROW({
            TZvIni ini(path, format);
            EXPECT_FALSE(ini.Open(&error)) << format;
        });
        EXPECT_TRUE(error.contains("kann nicht gelesen werden")) << error.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir());
        // Works only on an empty folder, and clears the path for the plain file written next.
        QDir().rmdir(path);
        writeBytes(path, utf16le("[Main]\r\nA=1\r\n\r\n"));
        // The file holds ini text, not XML, so the XML round opens it in the Unicode form instead.
        TZvIni readable(path, format == sifXML ? sifUnicode : format);
        EXPECT_TRUE(readable.Open(&error));
    }
}
