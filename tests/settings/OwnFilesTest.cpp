// The files the program owns: written only where nothing or a regular file stands (never
// through a link, never into a device, a FIFO or a folder), read only when regular, and never
// more than their cap while reading.
#include "platform/OwnFiles.h"
#include "platform/Registry.h"
#include "settings/CustomIniFile.h"
#include "settings/ZvIni.h"
#include "settings/ZvMemIni.h"

#include "SettingsTestUtil.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace settingstest;

namespace {

enum class Place { LinkToFile, DanglingLink, LinkToDevice, Fifo, Folder };

struct PlaceCase {
    const char* name;
    Place place;
    const char* says;   // in the error text
    const char* orSays; // or this one, when the store reads before it writes
};

const PlaceCase kPlaces[] = {
    {"link to another file", Place::LinkToFile, "symbolische Verknüpfung", nullptr},
    {"dangling link", Place::DanglingLink, "symbolische Verknüpfung", nullptr},
    {"link to /dev/zero", Place::LinkToDevice, "symbolische Verknüpfung", "Gerät"},
    {"FIFO", Place::Fifo, "FIFO", nullptr},
    {"folder", Place::Folder, "Ordner", nullptr},
};

// Puts the case's object at path; victim is the file a link points to.
void makePlace(Place place, const QString& path, const QString& victim) {
    switch (place) {
    case Place::LinkToFile:
        ASSERT_TRUE(QFile::link(victim, path));
        break;
    case Place::DanglingLink:
        ASSERT_TRUE(QFile::link(victim + ".nowhere", path));
        break;
    case Place::LinkToDevice:
        ASSERT_TRUE(QFile::link("/dev/zero", path));
        break;
    case Place::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Place::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    }
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

long peakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(OwnFiles, NothingIsWrittenThroughALinkOrIntoAnythingButARegularFile) {
    // Every writer of the program's own files: registry file, settings file (INI and XML form),
    // and the atomic write under them.
    const struct {
        const char* name;
        std::function<bool(const QString& path, QString* error)> write;
    } writers[] = {
        {"atomic write",
         [](const QString& path, QString* error) {
             return Registry::writeFileAtomically(path, "neu\n", error);
         }},
        {"registry file",
         [](const QString& path, QString* error) {
             Registry::RegistryFile reg(path);
             reg.setValue("Software/Tavelin", "A", "1");
             return reg.save(error);
         }},
        {"settings file",
         [](const QString& path, QString* error) {
             try {
                 TZvIni ini(path);
                 ini.WriteString("Main", "A", "1");
                 return ini.Save(error);
             } catch (const EZvIniError& e) {
                 *error = e.message();
                 return false;
             }
         }},
        {"settings file, XML form",
         [](const QString& path, QString* error) {
             try {
                 TZvIni ini(path, sifXML);
                 ini.WriteString("Main", "A", "1");
                 return ini.Save(error);
             } catch (const EZvIniError& e) {
                 *error = e.message();
                 return false;
             }
         }},
    };
    for (const auto& w : writers) {
        for (const PlaceCase& c : kPlaces) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            const QString dir = gmtest::makeTempDir("ownfiles");
            const QString victim = dir + "/victim.txt";
            writeBytes(victim, "alt\n");
            const QString path = dir + "/Settings.ini";
            makePlace(c.place, path, victim);
            const mode_t before = modeOf(path);
            QString error;
            QElapsedTimer clock;
            clock.start();
            EXPECT_FALSE(w.write(path, &error));
            EXPECT_LT(clock.elapsed(), 5000) << "waited on the FIFO";
            EXPECT_TRUE(error.contains(c.says) || (c.orSays && error.contains(c.orSays)))
                << error.toStdString();
            EXPECT_EQ(readBytes(victim), QByteArray("alt\n"));
            EXPECT_FALSE(QFileInfo::exists(victim + ".nowhere"));
            EXPECT_EQ(modeOf(path), before);
            EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot),
                      QStringList({"Settings.ini", "victim.txt"}))
                << "a temporary file was left";
        }
    }
    // A regular file is replaced as before.
    const QString path = gmtest::makeTempDir("ownfiles-regular") + "/registry.ini";
    writeBytes(path, "alt\n");
    EXPECT_TRUE(Registry::writeFileAtomically(path, "neu\n"));
    EXPECT_EQ(readBytes(path), QByteArray("neu\n"));
}

TEST(OwnFiles, ADeviceOrFifoInPlaceOfASettingsFileIsNotReadAndTheCapHoldsWhileReading) {
    const long rssBefore = peakRssKb();
    for (const Place place : {Place::LinkToDevice, Place::Fifo}) {
        SCOPED_TRACE(place == Place::Fifo ? "FIFO" : "link to /dev/zero");
        const QString dir = gmtest::makeTempDir("ownfiles-read");
        const QString path = dir + "/Settings.ini";
        makePlace(place, path, QString());
        QElapsedTimer clock;
        clock.start();
        QByteArray bytes;
        QString why;
        EXPECT_EQ(OwnFiles::readRegular(path, 1 << 20, &bytes, &why),
                  OwnFiles::ReadStatus::NotRegular);
        EXPECT_TRUE(why.contains(place == Place::Fifo ? "FIFO" : "Gerät")) << why.toStdString();
        // The settings store, the XML form and the registry file say why and read nothing.
        for (const TZvIniFormat format : {sifUnicode, sifXML}) {
            try {
                TZvIni ini(path, format);
                ini.ReadString("Main", "A", "");
                ADD_FAILURE() << "read without an error";
            } catch (const EZvIniError& e) {
                EXPECT_TRUE(e.message().contains("kann nicht gelesen werden"))
                    << e.message().toStdString();
            }
        }
        const Registry::RegistryFile reg(path);
        EXPECT_TRUE(reg.loadError().contains("kann nicht gelesen werden"))
            << reg.loadError().toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
    }
    // Nothing was read from /dev/zero (a few MB for the stores' own data at most).
    EXPECT_LT(peakRssKb() - rssBefore, 100 * 1024);

    // /proc files report size 0 but have content: the cap holds while reading.
    QByteArray bytes;
    EXPECT_EQ(OwnFiles::readRegular("/proc/self/maps", 16, &bytes), OwnFiles::ReadStatus::TooLarge);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(OwnFiles::readRegular("/proc/self/maps", 1 << 24, &bytes),
              OwnFiles::ReadStatus::Read);
    EXPECT_FALSE(bytes.isEmpty());
}
