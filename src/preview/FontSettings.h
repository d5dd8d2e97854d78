#pragma once
// The "Font" section of the main window settings owned by the preview tabs: colour, the user's
// sample text, the chosen sample text, the preview size and the default styles.
//
// Kept free of the font reader's headers: the style set here is the plain bit set
// (bold 1, italic 2, underline 4, strike-out 8) as the settings formats define it.
#include <QColor>
#include <QString>

class TCustomIniFile;

struct TFontSettings {
    QColor Color = Qt::black;                          // "Color", BBGGRR
    QString UserText = QStringLiteral("Beispieltext"); // "UserText"
    int Text = 0;                                      // "Text", index of rgText
    int Size = 20;                                     // "Size", points, clamped to 1...999
    int StyleDef = 0;                                  // "StyleDef", style ID ("B, I")
};

// Reads the five values with their defaults (a size that is not a number gives 20, a stored
// size outside 1...999 is clamped; a sample-text index outside 0...5 gives 0).
TFontSettings ReadFontSettings(const TCustomIniFile& ini);
// Writes "Color", "UserText", "Text", "Size", "StyleDef" in this order. sizeText is the size
// field's text, written as it stands.
void WriteFontSettings(TCustomIniFile& ini, const TFontSettings& values, const QString& sizeText);

// 1...999: the range of the preview size.
inline int ClampFontSize(int size) {
    return size < 1 ? 1 : (size > 999 ? 999 : size);
}
