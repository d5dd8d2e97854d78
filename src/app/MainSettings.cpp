/*
 * Moves the settings between TMainSettings and the ini sections "Main" and "Font". Colour and
 * style flags pass through SettingFormats, which turns them into text and back, and the preview
 * size is clamped on the way in. read and write must stay matched key by key, or a setting is lost
 * between two runs.
 */
#include "app/MainSettings.h"

#include "settings/CustomIniFile.h"
#include "settings/SettingFormats.h"

#include <algorithm>

namespace {

const QString kMain = QStringLiteral("Main");
const QString kFont = QStringLiteral("Font");
} // namespace

// The comparison is strict: a width of 800 gives 175, 801 gives 350.
int defaultLeftWidth(int workAreaWidth) {
    return workAreaWidth > 800 ? 350 : 175;
}

// 0 and negative sizes become 1, and 1200 becomes 999.
int clampFontSize(int size) {
    return std::clamp(size, 1, 999);
}

// SizeText is not touched here, so a text set earlier still takes precedence over the Size just
// read when write runs.
void TMainSettings::read(const TCustomIniFile& ini, int defLeftWidth) {
    LeftWidth = ini.ReadInteger(kMain, QStringLiteral("LeftWidth"), defLeftWidth);
    // An absent key yields an empty string, for which black is passed along as the fallback.
    Color = SettingFormats::bgrToColor(ini.ReadString(kFont, QStringLiteral("Color"), QString()),
                                       QColor(Qt::black));
    UserText = ini.ReadString(kFont, QStringLiteral("Usertext"), QStringLiteral("Beispieltext"));
    Text = ini.ReadInteger(kFont, QStringLiteral("Text"), 0);
    Size = clampFontSize(ini.ReadInteger(kFont, QStringLiteral("Size"), 20));
    // The field holds a sum of flags: bold and italic together are 3.
    StyleDef = SettingFormats::idToStyle(ini.ReadString(kFont, QStringLiteral("StyleDef"), {}));
    Register = ini.ReadInteger(kMain, QStringLiteral("Register"), 0);
    SysIco = ini.ReadBool(kMain, QStringLiteral("SysIco"), false);
    TopWin = ini.ReadBool(kMain, QStringLiteral("TopWin"), false);
    ShowFontInfo = ini.ReadBool(kMain, QStringLiteral("ShowFontInfo"), true);
    SaveExit = ini.ReadBool(kMain, QStringLiteral("SaveExit"), true);
    ChooseFontDirAtStart = ini.ReadBool(kMain, QStringLiteral("ChooseFontDirAtStart"), false);
}

void TMainSettings::write(TCustomIniFile& ini) const {
    ini.WriteString(kFont, QStringLiteral("Color"), SettingFormats::colorToBgr(Color));
    ini.WriteString(kFont, QStringLiteral("UserText"), UserText);
    ini.WriteInteger(kFont, QStringLiteral("Text"), Text);
    // Written as the text of the size field, which holds the clamped number.
    ini.WriteString(kFont, QStringLiteral("Size"),
                    SizeText.isEmpty() ? QString::number(clampFontSize(Size)) : SizeText);
    ini.WriteString(kFont, QStringLiteral("StyleDef"), SettingFormats::styleToId(StyleDef));
    ini.WriteInteger(kMain, QStringLiteral("Register"), Register);
    ini.WriteBool(kMain, QStringLiteral("SysIco"), SysIco);
    ini.WriteBool(kMain, QStringLiteral("TopWin"), TopWin);
    ini.WriteBool(kMain, QStringLiteral("SaveExit"), SaveExit);
    ini.WriteBool(kMain, QStringLiteral("ShowFontInfo"), ShowFontInfo);
    ini.WriteInteger(kMain, QStringLiteral("LeftWidth"), LeftWidth);
    ini.WriteBool(kMain, QStringLiteral("ChooseFontDirAtStart"), ChooseFontDirAtStart);
}
