/*
 * Checks folder paths and file names character by character, turns shell result codes into German
 * messages and builds the resource string of Type 1 fonts. Both checks go through firstRefused,
 * whose 1-based position is put into the message. The font functions mostly cut and join the text
 * of the path; they ask the disk only to find a partner file whose extension may be written in
 * another letter case.
 */
#include "util/ZVUtil.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The slash is absent because it separates folders; a file name refuses it, and the backslash and
// colon as well.
const QString folderInvalidChars = QStringLiteral("*?\"<>|");
const QString fileInvalidChars = QStringLiteral("/*?\"<>|\\:");

// pos is 1-based, hence mid(pos - 1, 1). All four texts go into one arg call, so a "%1" inside a
// folder name is not taken for a place marker.
QString invalidCharText(const QString& caption, const QString& folder, int pos) {
    return QStringLiteral("Der unter \"%1\" angegebene Ordner \"%2\" enthält an Position %3 das "
                          "ungültige Zeichen \"%4\".")
        .arg(caption, folder, QString::number(pos), folder.mid(pos - 1, 1));
}

// Counts from 1 so that 0 can mean "nothing refused": "a?b" gives 2. Control characters are
// refused whatever the set holds.
int firstRefused(const QString& text, const QString& refused) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c))
            return int(i) + 1;
    }
    return 0;
}

// Extension with its dot, of the name part only ("" when there is none).
QString extensionOf(const QString& fileName) {
    // The dot must come after the last slash: in "/a.b/c" the dot is at 2 and the slash at 4, so
    // there is no extension. With neither present both are -1 and the result is empty too.
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot) : QString();
}

} // namespace

// --- Folder and file-name checks -------------------------------------------------------------

QString CheckFolderPath(const QString& folder, const QString& caption) {
    if (folder.isEmpty())
        return QStringLiteral("Bitte geben Sie unter \"%1\" einen Ordner an!").arg(caption);
    if (const int pos = firstRefused(folder, folderInvalidChars))
        return invalidCharText(caption, folder, pos);
    // This platform's "drive": an absolute path.
    if (!folder.startsWith(QLatin1Char('/')))
        return QStringLiteral("Der unter \"%1\" angegebene Ordner \"%2\" enthält kein gültiges "
                              "Laufwerk oder keinen gültigen UNC-Servernamen. Bitte ergänzen Sie "
                              "eine dieser Angaben.")
            .arg(caption, folder);
    // The second slash is the one reported: in "/a//b" the pair starts at index 2, so the message
    // names position 4.
    const qsizetype twice = folder.indexOf(QLatin1String("//"));
    if (twice >= 0)
        return invalidCharText(caption, folder, int(twice) + 2);
    return QString();
}

// The result is a position, so 0 stands for an acceptable name, the reverse of the bool overload.
// An empty name also gives 0; only the bool overload turns it down.
int IsValidFileName(const QString& fileName, const QString& extraRefused) {
    return firstRefused(fileName, fileInvalidChars + extraRefused);
}

bool IsValidFileName(const QString& fileName, QString& msg, const QString& caption) {
    msg.clear();
    if (fileName.isEmpty()) {
        msg = QStringLiteral("Bitte geben Sie unter \"%1\" einen Dateinamen an.").arg(caption);
        return false;
    }
    if (const int pos = IsValidFileName(fileName, QString())) {
        msg = QStringLiteral("Der unter \"%1\" angegebene Dateiname \"%2\" enthält an Position %3 "
                             "das ungültige Zeichen \"%4\".")
                  .arg(caption, fileName, QString::number(pos), fileName.mid(pos - 1, 1));
        return false;
    }
    return true;
}

// --- Opening with the desktop -----------------------------------------------------------------

QString GetShellExecuteError(int code, const QString& fileName) {
    QString text;
    switch (code) {
    case 0:
        text = QStringLiteral("Zu wenig Speicher.");
        break;
    case 2:
        text = QStringLiteral("Die Datei wurde nicht gefunden.");
        break;
    case 3:
        text = QStringLiteral("Das Verzeichnis wurde nicht gefunden.");
        break;
    case 5:
        text = QStringLiteral("Der Zugriff auf die Datei wurde vom Betriebssystem verweigert.");
        break;
    case 6:
        text = QStringLiteral("Bibliothek forderte separate Datensegmente für jede Task an.");
        break;
    case 8:
        text = QStringLiteral("Zuwenig Speicher, um den Vorgang auszuführen.");
        break;
    case 10:
        text = QStringLiteral("Falsche Windows-Version.");
        break;
    case 11:
        text = QStringLiteral("Ungültige ausführbare Datei. Entweder keine Windows-Anwendung oder "
                              "Fehler in der EXE-Datei.");
        break;
    case 12:
        text = QStringLiteral("Anwendung für ein anderes Betriebssystem.");
        break;
    case 13:
        text = QStringLiteral("Anwendung für MS-DOS 4.0.");
        break;
    case 14:
        text = QStringLiteral("Typ der ausführbaren Datei unbekannt.");
        break;
    case 15:
        text =
            QStringLiteral("Versuch, eine Real-Mode-Anwendung (für eine frühere Windows-Version) "
                           "zu laden.");
        break;
    case 16:
        text = QStringLiteral("Versuch, eine zweite Instanz einer ausführbaren Datei mit mehreren "
                              "Datensegmenten, die nicht als nur lesbar  gekennzeichnet waren, zu "
                              "laden.");
        break;
    case 19:
        text =
            QStringLiteral("Versuch, eine komprimierte ausführbare Datei zu laden. Die Datei muß "
                           "dekomprimiert werden, bevor sie geladen werden kann.");
        break;
    case 20:
        text = QStringLiteral("Ungültige dynamische Linkbibliothek (DLL). Eine der DLLs, die "
                              "benötigt wurde, um die Anwendung auszuführen, war beschädigt.");
        break;
    case 21:
        text = QStringLiteral("Anwendung benötigt Windows-32-Bit-Erweiterungen.");
        break;
    case 27:
        text = QStringLiteral("Die Datei-Verknüpfung ist unvollständig oder ungültig.");
        break;
    case 28:
        text = QStringLiteral(
            "Die DDE-Transaktion konnte durch ein Timeout nicht fertiggestellt werden.");
        break;
    case 29:
        text = QStringLiteral("Die DDE-Transaktion ist fehlgeschlagen.");
        break;
    case 30:
        text = QStringLiteral("Die DDE-Transaktion konnte nicht fertiggestellt werden, da andere "
                              "DDE-Transaktionen verarbeitet wurden.");
        break;
    case 31:
        // A folder has no useful extension, so it is named as "Ordner"; the disk is asked for
        // this.
        text = QStringLiteral("Es wurde kein Programm gefunden, das Dateien des Typs \"%1\" "
                              "ausführen kann.")
                   .arg(QFileInfo(fileName).isDir() ? QStringLiteral("Ordner")
                                                    : extensionOf(fileName));
        break;
    case 32:
        text = QStringLiteral("Die angegebene DLL wurde nicht gefunden.");
        break;
    // The codes from 0 to 32 that have no text of their own share one numbered message. Codes
    // outside that range reach the default and leave the text empty.
    case 1:
    case 4:
    case 7:
    case 9:
    case 17:
    case 18:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        text = QStringLiteral("Fehler %1: Datei konnte nicht ausgeführt werden.").arg(code);
        break;
    default:
        break;
    }
    // An unlisted code gives an empty string, not a lone file name.
    if (!text.isEmpty())
        text += QLatin1Char('\n') + fileName;
    return text;
}

// --- Font resource strings --------------------------------------------------

QString FindType1Partner(const QString& filePath, const QString& partnerExt) {
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = filePath.lastIndexOf(QLatin1Char('.'));
    // Needs at least one character between the slash and the dot: "/x/.pfm" has its slash at 2 and
    // its dot at 3 and is turned down, as is a name without a dot. The length limit keeps the loop
    // below at 256 masks or fewer.
    if (dot <= slash + 1 || partnerExt.size() > 8)
        return QString();
    const QString base = filePath.left(dot);
    // Every letter-case form of the extension, the given form first: a few stats, no listing
    // of a possibly large folder.
    const QString lower = partnerExt.toLower();
    const int letters = int(lower.size());
    QStringList candidates{base + partnerExt};
    // Each bit of mask raises one character: for ".pfb", mask 2 gives ".Pfb". Bit 0 falls on the
    // dot, which has no upper case, so masks 2 and 3 give the same text and the contains test
    // drops the second; 16 masks leave 8 names.
    for (int mask = 0; mask < (1 << letters); ++mask) {
        QString ext = lower;
        for (int i = 0; i < letters; ++i)
            if (mask & (1 << i))
                ext[i] = ext[i].toUpper();
        if (!candidates.contains(base + ext))
            candidates << base + ext;
    }
    // The first hit wins, so the form the caller asked for goes before the others. A folder of
    // that name does not count.
    for (const QString& c : std::as_const(candidates))
        if (QFileInfo(c).isFile())
            return c;
    return QString();
}

QString FontResCmd(bool isType1, const QString& fileName) {
    if (!isType1)
        return fileName;
    const QString ext = extensionOf(fileName);
    if (ext.compare(QLatin1String(".pfm"), Qt::CaseInsensitive) != 0)
        return fileName; // an outline file listed by itself
    const QString base = fileName.left(fileName.size() - ext.size());
    QString pfb;
    // A bare name would be looked up in the working directory, so the disk is asked only for a
    // full path.
    if (QDir::isAbsolutePath(fileName))
        pfb = FindType1Partner(fileName, QStringLiteral(".pfb"));
    // Without a partner on disk the name is made up, following the case of the given extension:
    // "A.PFM" gives "A.PFB", while "A.pfm" and "A.Pfm" give "A.pfb".
    if (pfb.isEmpty())
        pfb =
            base + (ext == QLatin1String(".PFM") ? QStringLiteral(".PFB") : QStringLiteral(".pfb"));
    return fileName + QLatin1Char('|') + pfb;
}

QString Type1OutlineFile(const QString& path) {
    if (!path.endsWith(QLatin1String(".pfm"), Qt::CaseInsensitive))
        return path;
    const QString partner = FindType1Partner(path, QStringLiteral(".pfb"));
    // The extension is four characters long, dot included, so "a.pfm" becomes "a.pfb" even if no
    // such file exists.
    return partner.isEmpty() ? path.left(path.size() - 4) + QStringLiteral(".pfb") : partner;
}
