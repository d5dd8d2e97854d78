/*
 * Converts font styles and colours to the text stored in settings and back. Reading is more
 * tolerant than writing: style letters may stand in any order or spacing, and colour text that
 * cannot be read gives the caller's default.
 */
#include "settings/SettingFormats.h"

namespace SettingFormats {

QString styleToId(TFontStyles styles) {
    QStringList parts;
    if (styles & fsBold)
        parts << QStringLiteral("B");
    if (styles & fsItalic)
        parts << QStringLiteral("I");
    if (styles & fsUnderline)
        parts << QStringLiteral("U");
    if (styles & fsStrikeOut)
        parts << QStringLiteral("S");
    return parts.join(QStringLiteral(", "));
}

TFontStyles idToStyle(const QString& id) {
    TFontStyles styles = 0;
    if (id.contains(QLatin1Char('B')))
        styles |= fsBold;
    if (id.contains(QLatin1Char('I')))
        styles |= fsItalic;
    if (id.contains(QLatin1Char('U')))
        styles |= fsUnderline;
    if (id.contains(QLatin1Char('S')))
        styles |= fsStrikeOut;
    return styles;
}

QString colorToBgr(const QColor& color) {
    // A colour held as HSV or CMYK is converted first, so that the channels are RGB values. Red
    // 255, green 128, blue 0 gives "0080FF".
    const QColor rgb = color.toRgb();
    return QStringLiteral("%1%2%3")
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor bgrToColor(const QString& text, const QColor& def) {
    if (text.size() < 6)
        return def;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const QString pair = text.mid(qsizetype(i) * 2, 2);
        bool ok = false;
        // Reject signs and blanks, which toInt would accept.
        for (QChar c : pair)
            if (!c.isDigit() &&
                !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
                return def;
        // isDigit also accepts digits of other scripts; toInt refuses those, and ok then leads to
        // def.
        channels[i] = pair.toInt(&ok, 16);
        if (!ok)
            return def;
    }
    // The text starts with blue, so the channels are passed in reverse: "0080FF" gives red 255,
    // green 128, blue 0.
    return QColor(channels[2], channels[1], channels[0]);
}

} // namespace SettingFormats
