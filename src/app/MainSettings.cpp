#include "app/MainSettings.h"

#include "settings/CustomIniFile.h"
#include "settings/SettingFormats.h"

#include <algorithm>

namespace {

const QString kMain = QStringLiteral("Main");
const QString kFont = QStringLiteral("Font");
const QString kCompare = QStringLiteral("Compare");
const QString kCharMap = QStringLiteral("CharMap");
const QString kList = QStringLiteral("List");
const QString kArial = QStringLiteral("Arial");

QString slotKey(const char* stem, int index) {
    return QLatin1String(stem) + QString::number(index + 2);
}

} // namespace

int defaultLeftWidth(int workAreaWidth) {
    return workAreaWidth > 800 ? 350 : 175;
}

int clampFontSize(int size) {
    return std::clamp(size, 1, 999);
}

TMainSettings::TMainSettings() {
    CompareName.fill(kArial);
    CompareFullName.fill(kArial);
}

void TMainSettings::read(const TCustomIniFile& ini, int defLeftWidth) {
    LeftWidth = ini.ReadInteger(kMain, QStringLiteral("LeftWidth"), defLeftWidth);
    Color = SettingFormats::bgrToColor(ini.ReadString(kFont, QStringLiteral("Color"), QString()),
                                       QColor(Qt::black));
    UserText = ini.ReadString(kFont, QStringLiteral("Usertext"), QStringLiteral("Beispieltext"));
    Text = ini.ReadInteger(kFont, QStringLiteral("Text"), 0);
    Size = clampFontSize(ini.ReadInteger(kFont, QStringLiteral("Size"), 20));
    ListFontSize = clampFontSize(ini.ReadInteger(kMain, QStringLiteral("ListFontSize"), 20));
    StyleDef = SettingFormats::idToStyle(ini.ReadString(kFont, QStringLiteral("StyleDef"), {}));
    for (int i = 0; i < 4; ++i)
        CompareName[i] = ini.ReadString(kCompare, slotKey("Name", i), kArial);
    for (int i = 0; i < 4; ++i)
        CompareStyle[i] =
            SettingFormats::idToStyle(ini.ReadString(kCompare, slotKey("Style", i), {}));
    for (int i = 0; i < 4; ++i)
        CompareFullName[i] = ini.ReadString(kCompare, slotKey("FullName", i), kArial);
    ColorizeCharMapBlock = ini.ReadBool(kCharMap, QStringLiteral("ColorizeCharMapBlock"), false);
    CharMapAutoAdd = ini.ReadBool(kCharMap, QStringLiteral("CharMapAutoAdd"), false);
    FileNames = ini.ReadBool(kList, QStringLiteral("FileNames"), true);
    Compact = ini.ReadBool(kList, QStringLiteral("Compact"), false);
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
    for (int i = 0; i < 4; ++i)
        ini.WriteString(kCompare, slotKey("Name", i), CompareName[i]);
    for (int i = 0; i < 4; ++i)
        ini.WriteString(kCompare, slotKey("Style", i), SettingFormats::styleToId(CompareStyle[i]));
    for (int i = 0; i < 4; ++i)
        ini.WriteString(kCompare, slotKey("FullName", i), CompareFullName[i]);
    ini.WriteInteger(kMain, QStringLiteral("Register"), Register);
    ini.WriteBool(kMain, QStringLiteral("SysIco"), SysIco);
    ini.WriteBool(kMain, QStringLiteral("TopWin"), TopWin);
    ini.WriteBool(kMain, QStringLiteral("SaveExit"), SaveExit);
    ini.WriteBool(kMain, QStringLiteral("ShowFontInfo"), ShowFontInfo);
    ini.WriteInteger(kMain, QStringLiteral("LeftWidth"), LeftWidth);
    ini.WriteBool(kMain, QStringLiteral("ChooseFontDirAtStart"), ChooseFontDirAtStart);
    ini.WriteInteger(kMain, QStringLiteral("ListFontSize"), clampFontSize(ListFontSize));
    ini.WriteBool(kCharMap, QStringLiteral("ColorizeCharMapBlock"), ColorizeCharMapBlock);
    ini.WriteBool(kCharMap, QStringLiteral("CharMapAutoAdd"), CharMapAutoAdd);
    ini.WriteBool(kList, QStringLiteral("FileNames"), FileNames);
    ini.WriteBool(kList, QStringLiteral("Compact"), Compact);
}
