/*
 * Moves the preview's font values between one INI section and a plain struct, with SettingFormats
 * converting colour and styles to and from text. Reading corrects numbers out of range; writing
 * passes values on unchecked.
 */
#include "preview/FontSettings.h"

#include "settings/CustomIniFile.h"
#include "settings/SettingFormats.h"

namespace {
const QString kFont = QStringLiteral("Font");
}

TFontSettings ReadFontSettings(const TCustomIniFile& ini) {
    TFontSettings s;
    s.Color = SettingFormats::bgrToColor(ini.ReadString(kFont, QStringLiteral("Color"), QString()),
                                         QColor(Qt::black));
    // Keys compare without regard to case; older files spell it "Usertext".
    s.UserText = ini.ReadString(kFont, QStringLiteral("Usertext"), QStringLiteral("Beispieltext"));
    s.Text = ini.ReadInteger(kFont, QStringLiteral("Text"), 0);
    // Reset, not clamped like the size: an index of 7 gives 0, whereas a size of 1200 gives 999.
    if (s.Text < 0 || s.Text > 5)
        s.Text = 0;
    s.Size = ClampFontSize(ini.ReadInteger(kFont, QStringLiteral("Size"), 20));
    s.StyleDef = SettingFormats::idToStyle(ini.ReadString(kFont, QStringLiteral("StyleDef"), {}));
    return s;
}

void WriteFontSettings(TCustomIniFile& ini, const TFontSettings& values, const QString& sizeText) {
    ini.WriteString(kFont, QStringLiteral("Color"), SettingFormats::colorToBgr(values.Color));
    ini.WriteString(kFont, QStringLiteral("UserText"), values.UserText);
    ini.WriteInteger(kFont, QStringLiteral("Text"), values.Text);
    // values.Size is not used here; ReadFontSettings brings the stored text into range on the next
    // load.
    ini.WriteString(kFont, QStringLiteral("Size"), sizeText);
    ini.WriteString(kFont, QStringLiteral("StyleDef"), SettingFormats::styleToId(values.StyleDef));
}
