/*
 * Maps folder tokens such as "%APPDATA%" to paths and settles where the local and the global
 * settings are kept. The constructor fills the token table; LoadFromReg then reads the kind of
 * each settings folder from "UseAppDir.ini" or the registry and creates both folders. GetDirLocal
 * and GetDirGlobal pass through dirOfKind, which combines that state with the tokens, and IniName
 * builds the file name on top. Program folder, version and INI format feed LoadFromReg, so they
 * have to be set before it runs.
 */
#include "settings/PBPathList.h"

#include "platform/AppPaths.h"
#include "platform/Locations.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>

namespace {

// The shell-folder table, indexed by the classic folder number; "%%" marks unused numbers.
const char* const ShellFolderNames[TPBPathList::ShellFolderCount] = {
    "%DESKTOP%",
    "%INTERNET%",
    "%PROGRAMS%",
    "%CONTROLS%",
    "%PRINTERS%",
    "%PERSONAL%",
    "%FAVORITES%",
    "%STARTUP%",
    "%RECENT%",
    "%SENDTO%",
    "%BITBUCKET%",
    "%STARTMENU%",
    "%MYDOCUMENTS%",
    "%MYMUSIC%",
    "%MYVIDEO%",
    "%%",
    "%DESKTOPDIRECTORY%",
    "%DRIVES%",
    "%NETWORK%",
    "%NETHOOD%",
    "%FONTS%",
    "%TEMPLATES%",
    "%COMMON_STARTMENU%",
    "%COMMON_PROGRAMS%",
    "%COMMON_STARTUP%",
    "%COMMON_DESKTOPDIRECTORY%",
    "%APPDATA%",
    "%PRINTHOOD%",
    "%LOCAL_APPDATA%",
    "%ALTSTARTUP%",
    "%COMMON_ALTSTARTUP%",
    "%COMMON_FAVORITES%",
    "%INTERNET_CACHE%",
    "%COOKIES%",
    "%HISTORY%",
    "%COMMON_APPDATA%",
    "%WINDOWS%",
    "%SYSTEM%",
    "%PROGRAM_FILES%",
    "%MYPICTURES%",
    "%PROFILE%",
    "%SYSTEMX86%",
    "%PROGRAM_FILESX86%",
    "%PROGRAM_FILES_COMMON%",
    "%PROGRAM_FILES_COMMONX86%",
    "%COMMON_TEMPLATES%",
    "%COMMON_DOCUMENTS%",
    "%COMMON_ADMINTOOLS%",
    "%ADMINTOOLS%",
    "%CONNECTIONS%",
    "%%",
    "%%",
    "%%",
    "%COMMON_MUSIC%",
    "%COMMON_PICTURES%",
    "%COMMON_VIDEO%",
    "%RESOURCES%",
    "%RESOURCES_LOCALIZED%",
    "%COMMON_OEM_LINKS%",
    "%CDBURN_AREA%",
    "%%",
    "%COMPUTERSNEARME%",
};

// Tokens that stand in for a folder the desktop does not know.
const QHash<QString, QString>& replacements() {
    // Entries may chain: "%COMMON_MUSIC%" leads to "%MYMUSIC%" and on to "%PERSONAL%". GetValues
    // follows them by recursion, so a new entry must not close a circle.
    static const QHash<QString, QString> map = {
        {"%MYDOCUMENTS%", "%PERSONAL%"},
        {"%MYMUSIC%", "%PERSONAL%"},
        {"%MYVIDEO%", "%PERSONAL%"},
        {"%MYPICTURES%", "%PERSONAL%"},
        {"%COMMON_DOCUMENTS%", "%PERSONAL%"},
        {"%COMMON_APPDATA%", "%APPDATA%"},
        {"%COMMON_STARTMENU%", "%STARTMENU%"},
        {"%COMMON_PROGRAMS%", "%PROGRAMS%"},
        {"%COMMON_STARTUP%", "%STARTUP%"},
        {"%ALTSTARTUP%", "%STARTUP%"},
        {"%COMMON_ALTSTARTUP%", "%ALTSTARTUP%"},
        {"%COMMON_DESKTOPDIRECTORY%", "%DESKTOPDIRECTORY%"},
        {"%COMMON_FAVORITES%", "%FAVORITES%"},
        {"%PROGRAM_FILES_COMMON%", "%PROGRAM_FILES%"},
        {"%PROGRAM_FILES_COMMONX86%", "%PROGRAM_FILESX86%"},
        {"%COMMON_TEMPLATES%", "%TEMPLATES%"},
        {"%COMMON_ADMINTOOLS%", "%ADMINTOOLS%"},
        {"%COMMON_MUSIC%", "%MYMUSIC%"},
        {"%COMMON_PICTURES%", "%MYPICTURES%"},
        {"%COMMON_VIDEO%", "%MYVIDEO%"},
        {"%RESOURCES_LOCALIZED%", "%RESOURCES%"},
    };
    return map;
}

// A folder as the shell shows it: no trailing "/" except for the root.
QString displayForm(const QString& path) {
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

QString applyCase(const QString& path, TPathCase pathCase) {
    switch (pathCase) {
    case pcLower:
        return path.toLower();
    case pcUpper:
        return path.toUpper();
    case pcUpperName: {
        // Each word upper-case first, the rest lower-case; the extension lower-case.
        QString out = path.toLower();
        // True where the next letter or digit begins a word; any other character starts a new one.
        // "/home/MY-docs/File.TXT" becomes "/Home/My-Docs/File.txt".
        bool start = true;
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        const qsizetype slash = out.lastIndexOf(QLatin1Char('/'));
        // A dot before the last slash belongs to a folder name and is no extension. For
        // "/home/.config" the extension starts at the dot, so "config" stays lower-case.
        const qsizetype extStart = dot > slash ? dot : out.size();
        for (qsizetype i = 0; i < extStart; ++i) {
            if (out[i].isLetterOrNumber()) {
                if (start)
                    out[i] = out[i].toUpper();
                start = false;
            } else {
                start = true;
            }
        }
        return out;
    }
    case pcDontCare:
        break;
    }
    return path;
}

// Guards the cast to the enum: a stored 0, 4 or -1 becomes the current user's folder.
TSettingsDirType kindFromStored(int stored) {
    return stored >= 1 && stored <= 3 ? TSettingsDirType(stored) : sdSettingsCurrentUser;
}

// The busy cursor while folders are created (only where there is a screen to show it on).
class BusyCursor {
public:
    // The cast gives null under a plain QCoreApplication or with no application object at all, and
    // no cursor is touched then.
    BusyCursor() : FOn(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (FOn)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() {
        if (FOn)
            QGuiApplication::restoreOverrideCursor();
    }
    // Override cursors form a stack, so a copy would take off one more than was put on.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool FOn;
};

} // namespace

TPBPathList::TPBPathList() : FProgramDir(AppPaths::programDir()) {
    FExecutableName = AppPaths::programName();
    if (FExecutableName.isEmpty())
        FExecutableName = QStringLiteral("glyphmoor");
    // Both user folders start as the program folder, so the user-defined kind has a path even
    // before LoadFromReg.
    FUserDirLocal = FUserDirGlobal = FProgramDir;
    MakeTheList();
}

QString TPBPathList::ShellFolderName(int number) {
    // Out-of-range numbers give the same "%%" as unused ones, so callers need a single test.
    if (number < 0 || number >= ShellFolderCount)
        return QStringLiteral("%%");
    return QString::fromLatin1(ShellFolderNames[number]);
}

void TPBPathList::SetProgramDir(const QString& dir) {
    // The closing slash is needed because LoadFromReg and IniName append file names directly. The
    // user folders are not changed by this.
    FProgramDir = AppPaths::withTrailingSlash(dir);
}

void TPBPathList::MakeTheList() {
    FList.clear();
    for (int i = 0; i < ShellFolderCount; ++i) {
        const QString name = ShellFolderName(i);
        if (name == QLatin1String("%%"))
            continue;
        const QString path = Locations::shellFolder(i);
        // Unknown folders are left out of the table; GetValues deals with them when they are asked
        // for.
        if (!path.isEmpty())
            FList.insert(name, displayForm(path));
    }
    // A temporary folder that is merely the current directory is not used.
    const QString temp = displayForm(Locations::tempDir());
    // Both sides go through displayForm, so a trailing slash cannot hide that they are equal.
    if (!temp.isEmpty() && temp != displayForm(QDir::currentPath()))
        FList.insert(QStringLiteral("%TEMP%"), temp);
}

// Looks the token up, percent signs included and in any case, then tries its replacement and last
// the program folder. The two fallbacks apply only with FSimulateNotFound; without it an unknown
// token gives an empty string.
QString TPBPathList::GetValues(const QString& token) const {
    const QString key = token.toUpper();
    QString result = applyCase(FList.value(key), FPathCase);
    if (result.isEmpty() && FSimulateNotFound) {
        const auto it = replacements().constFind(key);
        // The recursive call applies the case and ends in the program folder itself, so its result
        // needs no further treatment.
        if (it != replacements().constEnd())
            result = GetValues(*it);
    }
    if (result.isEmpty() && FSimulateNotFound)
        result = FProgramDir;
    return result;
}

void TPBPathList::checkLoaded() const {
    // Calling these before LoadFromReg is a programming error; the defaults still give a usable
    // folder.
    Q_ASSERT_X(FRegLoaded, "TPBPathList", "LoadFromReg must run first");
}

// The user and all-user kinds put FSubDirDocSettings and then subDir below the token's folder, the
// program kind adds subDir alone, and a user-defined folder is returned exactly as given.
QString TPBPathList::dirOfKind(TSettingsDirType kind, const QString& userDir,
                               const QString& subDir) const {
    switch (kind) {
    case sdSettingsCurrentUser:
        return AppPaths::joinPath(
            AppPaths::joinPath(GetValues(FUseAppDataDir ? QStringLiteral("%APPDATA%")
                                                        : QStringLiteral("%PERSONAL%")),
                               FSubDirDocSettings),
            subDir);
    case sdSettingsAllUser:
        return AppPaths::joinPath(
            AppPaths::joinPath(GetValues(FUseAppDataDir ? QStringLiteral("%COMMON_APPDATA%")
                                                        : QStringLiteral("%COMMON_DOCUMENTS%")),
                               FSubDirDocSettings),
            subDir);
    case sdProg:
        return AppPaths::joinPath(FProgramDir, subDir);
    case sdUserDefined:
        return userDir;
    }
    return userDir;
}

// Asks for the folder of a given kind without changing the kind in force, and does not need
// LoadFromReg to have chosen one.
QString TPBPathList::GetDirLocal(TSettingsDirType kind) const {
    return dirOfKind(kind, FUserDirLocal, FSubDirLocal);
}

QString TPBPathList::GetDirLocal(const QString& addPath) const {
    checkLoaded();
    // Uses the kind that LoadFromReg chose; addPath goes below that folder.
    return AppPaths::joinPath(GetDirLocal(FDirTypeLocal), addPath);
}

QString TPBPathList::GetDirGlobal(TSettingsDirType kind) const {
    return dirOfKind(kind, FUserDirGlobal, FSubDirGlobal);
}

QString TPBPathList::GetDirGlobal(const QString& addPath) const {
    checkLoaded();
    return AppPaths::joinPath(GetDirGlobal(FDirTypeGlobal), addPath);
}

// Returns whether the folder is there afterwards. An empty path is refused, and an existing folder
// returns before the busy cursor is shown.
bool TPBPathList::createDir(const QString& dir) const {
    if (dir.isEmpty())
        return false;
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    BusyCursor busy;
    // The second look confirms that the path really is a folder now.
    return QDir().mkpath(dir) && QFileInfo(dir).isDir();
}

void TPBPathList::SetSubDirDocSettings(const QString& subDir) {
    // Takes either separator: "Group\Tool" is kept as "Group/Tool".
    FSubDirDocSettings = QString(subDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Chooses one source: if "UseAppDir.ini" exists beside the program, the registry is not asked for
// kinds and folders. Entries missing there keep the present kinds and the program folder.
void TPBPathList::LoadFromReg(const QString& keyPath, bool /*portable*/) {
    // The user's values over the machine's (an administrator may set the location for all).
    const Registry::UserRegistry reg;
    const QString key = Registry::normalizeKey(keyPath);
    auto regKey = [&](const QString& section) { return key + QLatin1Char('/') + section; };

    // Set at the start because the GetDirLocal and GetDirGlobal calls at the end assert it.
    FRegLoaded = true;
    // The present value serves as the default, so a missing entry changes nothing. It is read from
    // the section without the version, unlike the values below.
    FSettingsPerInstance =
        reg.readString(regKey(QStringLiteral("SettingsDir")), QStringLiteral("SettingsPerInstance"),
                       FSettingsPerInstance ? QStringLiteral("1") : QStringLiteral("0")) ==
        QLatin1String("1");

    QString section = QStringLiteral("SettingsDir") + FAppVersion;
    int dirTypeLocal = FDirTypeLocal, dirTypeGlobal = FDirTypeGlobal;
    QString userDirLocal = FProgramDir, userDirGlobal = FProgramDir;
    const QString useAppDir = FProgramDir + QStringLiteral("UseAppDir.ini");
    if (QFileInfo(useAppDir).isFile()) {
        try {
            // The registry format does not describe a file, so the INI file is read as sifUnicode
            // in that case.
            TZvIni ini(useAppDir, FIniFormat == sifRegistry ? sifUnicode : FIniFormat);
            dirTypeLocal = ini.ReadInteger(section, QStringLiteral("DirTypeLocal"), dirTypeLocal);
            userDirLocal = ini.ReadString(section, QStringLiteral("UserDirLocal"), userDirLocal);
            dirTypeGlobal =
                ini.ReadInteger(section, QStringLiteral("DirTypeGlobal"), dirTypeGlobal);
            userDirGlobal = ini.ReadString(section, QStringLiteral("UserDirGlobal"), userDirGlobal);
        } catch (const EZvIniError&) {
            // An unreadable "UseAppDir.ini" leaves the defaults.
        }
    } else {
        if (FSettingsPerInstance) {
            QString folder = FProgramDir;
            // A "/" separates key levels, so the program folder is rewritten to fit into one
            // level: "/opt/tool/" gives "SettingsDir/|opt|tool" when the version is empty.
            folder.replace(QLatin1Char('/'), QLatin1Char('|'));
            if (folder.endsWith(QLatin1Char('|')))
                folder.chop(1);
            section += QLatin1Char('/') + folder;
        }
        const QString k = regKey(section);
        // Same rule as ReadInteger: missing or malformed text keeps the default.
        auto readInt = [&](const QString& name, int def) {
            int v = def;
            return SettingValues::toInt(reg.readString(k, name, QString()), v) ? v : def;
        };
        dirTypeLocal = readInt(QStringLiteral("DirTypeLocal"), dirTypeLocal);
        userDirLocal = reg.readString(k, QStringLiteral("UserDirLocal"), userDirLocal);
        dirTypeGlobal = readInt(QStringLiteral("DirTypeGlobal"), dirTypeGlobal);
        userDirGlobal = reg.readString(k, QStringLiteral("UserDirGlobal"), userDirGlobal);
    }
    // Numbers from either source are checked here, before they become kinds.
    FDirTypeLocal = kindFromStored(dirTypeLocal);
    FDirTypeGlobal = kindFromStored(dirTypeGlobal);
    FUserDirLocal = userDirLocal;
    FUserDirGlobal = userDirGlobal;

    // Has to follow the assignments above, as the paths are derived from them. A folder that
    // cannot be created only clears its flag; loading goes on.
    FPathLocalExists = createDir(GetDirLocal(QString()));
    FPathGlobalExists = createDir(GetDirGlobal(QString()));
}

// Returns the full path even when the folder could not be created; FPathLocalExists tells which it
// was.
QString TPBPathList::CreateDirLocal(const QString& addPath, const QString& fileName) {
    const QString dir = GetDirLocal(addPath);
    FPathLocalExists = createDir(dir);
    return AppPaths::joinPath(dir, fileName);
}

QString TPBPathList::GetIniExtension() const {
    // Every format but sifXML shares ".ini".
    return FIniFormat == sifXML ? QStringLiteral(".xml") : QStringLiteral(".ini");
}

QString TPBPathList::IniName() {
    checkLoaded();
    // The portable set-up: a settings file named like the executable beside it.
    QString portable =
        FProgramDir + QFileInfo(FExecutableName).completeBaseName() + GetIniExtension();
    // An existing file beside the program wins over the chosen local folder, and nothing is
    // created then. An executable "tool.exe" looks for "tool.ini", or "tool.xml" with sifXML.
    if (QFileInfo(portable).isFile())
        return portable;
    // Creates the local folder as a side effect, but not the file itself.
    return CreateDirLocal(QString(), QStringLiteral("Settings") + GetIniExtension());
}
