/*
 * Turns font styles and types into the German words shown to the user, builds the error text for a
 * font file that cannot be read, and decides whether a font name belongs to a fixed list of system
 * fonts. The name check runs once per object: SystemFont() goes through GetFSystemFont(), which
 * keeps the first answer.
 */
#include "catalogue/ZVFontInfo.h"

#include <QStringList>

// Bold plus underline gives "Fett, Unterstrichen"; with no flag set the result is empty, which
// FontStyleText() relies on to choose "Normal".
QString FontStyleWords(TFontStyles style) {
    QStringList words;
    if (style & fsBold)
        words << QStringLiteral("Fett");
    if (style & fsItalic)
        words << QStringLiteral("Kursiv");
    if (style & fsUnderline)
        words << QStringLiteral("Unterstrichen");
    if (style & fsStrikeOut)
        words << QStringLiteral("Durchgestrichen");
    return words.join(QStringLiteral(", "));
}

QString FontStyleText(TFontStyles style) {
    const QString words = FontStyleWords(style);
    return words.isEmpty() ? QStringLiteral("Normal") : words;
}

QString FontTypeText(TFontType type) {
    switch (type) {
    case ftTrueType:
        return QStringLiteral("TrueType");
    case ftOpenType:
        return QStringLiteral("OpenType");
    case ftType1:
        return QStringLiteral("Type 1");
    case ftBitmap:
        return QStringLiteral("Bitmap");
    case ftPrinter:
        return QStringLiteral("Drucker");
    }
    // Reached for a value without a case above: the caller gets a null string.
    return QString();
}

// Both parts go into one arg() call, so a "%2" inside a file name is not taken for the placeholder
// of the detail.
EFontReadError::EFontReadError(const QString& fileName, const QString& detail)
    : std::runtime_error(QStringLiteral("Die Schriftdatei \"%1\" kann nicht gelesen werden: %2")
                             .arg(fileName, detail)
                             .toStdString()),
      m_fileName(fileName), m_detail(detail) {
}

int TZVFontInfo::LoadFromFile(const QString& fullPath) {
    Q_UNUSED(fullPath);
    return lfUnsupported; // reader follows
}

bool TZVFontInfo::IsSystemFont(const std::string& fontName) {
    static const char* const kNames[] = {
        "Arial",           "Courier New", "Marlett",     "MS Sans Serif", "MS Serif", "System",
        "Times New Roman", "Wingdings",   "Arial Black", "Comic Sans MS", "Courier",  "Impact",
        "Lucida Console",  "Tahoma",      "Verdana",     "Webdings"};
    const QString name = QString::fromStdString(fontName);
    // The whole name must match, ignoring case: "arial" counts, "Arial Narrow" does not.
    for (const char* n : kNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TZVFontInfo::GetFSystemFont() const {
    // The flag is set after the first check, so a later change of FFontName has no effect on the
    // answer unless SystemFontDone is cleared too.
    if (!SystemFontDone) {
        FSystemFont = IsSystemFont(FFontName);
        SystemFontDone = true;
    }
    return FSystemFont;
}

bool TZVFontInfo::SystemFont() const {
    return GetFSystemFont();
}
