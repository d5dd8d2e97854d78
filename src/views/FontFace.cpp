#include "views/FontFace.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

TFaceList& TFaceList::instance() {
    // Parented to the application object so it goes with it; outside an application a plain
    // static object serves (tests of pure helpers).
    static TFaceList* list = new TFaceList(QCoreApplication::instance());
    return *list;
}

TFaceList::TFaceList(QObject* parent) : QObject(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::fontDatabaseChanged, this, &TFaceList::invalidate);
}

QString TFaceList::withoutFoundry(const QString& entry) {
    const qsizetype open = entry.lastIndexOf(QLatin1String(" ["));
    if (open > 0 && entry.endsWith(QLatin1Char(']')))
        return entry.left(open);
    return entry;
}

void TFaceList::invalidate() {
    m_valid = false;
}

void TFaceList::ensureBuilt() {
    if (m_valid)
        return;
    m_names.clear();
    m_keys.clear();
    m_names.append(QStringLiteral("Default"));
    for (const QString& entry : QFontDatabase::families()) {
        const QString name = withoutFoundry(entry);
        if (name.compare(m_names.last(), Qt::CaseInsensitive) == 0)
            continue;
        m_names.append(name);
    }
    for (const QString& n : std::as_const(m_names))
        m_keys.insert(n.toCaseFolded());
    m_valid = true;
    ++m_builds;
}

bool TFaceList::contains(const QString& name) {
    ensureBuilt();
    return m_keys.contains(name.toCaseFolded());
}

QStringList TFaceList::names() {
    ensureBuilt();
    return m_names;
}

QString FontNameWithoutExtension(const QString& fontName) {
    qsizetype delim = -1;
    for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        delim = std::max(delim, fontName.lastIndexOf(c));
    const qsizetype dot = fontName.lastIndexOf(QLatin1Char('.'));
    QString base = dot > delim ? fontName.left(dot) : fontName;
    if (!base.isEmpty())
        base[0] = base[0].toUpper();
    return base;
}

bool GetFontName(const QString& family, const QString& fontName, QString& faceName) {
    TFaceList& faces = TFaceList::instance();
    const QString candidates[] = {family, fontName, FontNameWithoutExtension(fontName),
                                  family + QStringLiteral(" CE")};
    for (const QString& c : candidates) {
        if (!c.isEmpty() && faces.contains(c)) {
            faceName = c;
            return true;
        }
    }
    faceName = family;
    return false;
}

bool GetFontName(const TZVFontInfo& font, QString& faceName) {
    return GetFontName(font.family(), font.fontName(), faceName);
}

TFontStyles GetFontStyle(TFontStyles style, TFontStyles defaultStyles) {
    return TFontStyles(style | (defaultStyles & (fsBold | fsItalic | fsUnderline | fsStrikeOut)));
}

QString GetDefStyleString(TFontStyles defaultStyles) {
    return FontStyleText(defaultStyles);
}

TFontStyles StylesOfFont(const QFont& font) {
    TFontStyles s = 0;
    if (font.bold())
        s |= fsBold;
    if (font.italic())
        s |= fsItalic;
    if (font.underline())
        s |= fsUnderline;
    if (font.strikeOut())
        s |= fsStrikeOut;
    return s;
}

void ApplyStyles(QFont& font, TFontStyles style) {
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
}
