#pragma once
#include "fontfiles/FontStyles.h"
// Formats of setting values shared by the windows: font style sets as a style ID ("B, I") and
// colours as BBGGRR hexadecimal text.
#include <QColor>
#include <QString>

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
