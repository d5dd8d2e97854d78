#pragma once
// Formats of setting values shared by the windows: font style sets as a style ID ("B, I") and
// colours as BBGGRR hexadecimal text.
#include <QColor>
#include <QString>

// The font style set: bold 1, italic 2, underline 4, strike-out 8.
enum TFontStyleFlag : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;

namespace SettingFormats {

// "B", "I", "U", "S" of the styles present, in this order, joined by ", "; none gives "".
QString styleToId(TFontStyles styles);
// A style is set when its upper-case letter occurs anywhere in the text.
TFontStyles idToStyle(const QString& id);

// Six upper-case hexadecimal digits: blue, green, red.
QString colorToBgr(const QColor& color);
// The first six characters as BBGGRR; shorter or not hexadecimal gives def.
QColor bgrToColor(const QString& text, const QColor& def);

} // namespace SettingFormats
