#pragma once
// TPBPathList (the main window's `Paths`): resolves shell-folder tokens such as "%FONTS%" to
// folders, chooses the settings folder and names the settings file.
//
//   TPBPathList Paths;                                   // the main window's values
//   Paths.SetSubDirDocSettings("Tavelin/Glyphmoor");
//   Paths.LoadFromReg("Software/Tavelin/Glyphmoor");     // once, before anything below
//   TZvIni ini(Paths.IniName());  // ~/.config/Tavelin/Glyphmoor/Settings.ini, or the portable
//                                 // <executable>.ini beside the executable
//   QString fonts = Paths.GetValues("%FONTS%");          // $XDG_DATA_HOME/fonts
#include "settings/ZvIni.h"

#include <QMap>
#include <QString>

enum TSettingsDirType {
    sdSettingsCurrentUser = 0,
    sdSettingsAllUser = 1,
    sdProg = 2,
    sdUserDefined = 3
};

enum TPathCase { pcDontCare, pcLower, pcUpper, pcUpperName };

class TPBPathList {
public:
    // The values of the main window: application-data folders, all kinds sdSettingsCurrentUser,
    // fallback on, sifUnicode. Builds the shell-folder lists.
    TPBPathList();

    // The number of entries of the shell-folder table and the token of one entry ("%%" for the
    // unused numbers 15, 50, 51, 52, 60).
    static constexpr int ShellFolderCount = 62;
    static QString ShellFolderName(int number);

    // Token "%NAME%" (any case) -> folder without trailing "/" (the root stays "/"); with
    // fallback on, unknown folders resolve to their replacement token or finally the program's
    // folder (with trailing "/").
    QString GetValues(const QString& token) const;

    // Reads the location settings: from "UseAppDir.ini" in the program's folder when it exists,
    // else from the registry key (machine root when writable, else the user's root). Creates the
    // local and global settings folders.
    void LoadFromReg(const QString& keyPath, bool portable = false);
    bool RegLoaded() const { return FRegLoaded; }

    QString GetDirLocal(TSettingsDirType kind) const;
    QString GetDirLocal(const QString& addPath = QString()) const;
    QString GetDirGlobal(TSettingsDirType kind) const;
    QString GetDirGlobal(const QString& addPath = QString()) const;
    // The local folder (plus addPath) joined with fileName; the folder is created first. The
    // name is returned whether or not the folder could be created (see PathLocalExists()).
    QString CreateDirLocal(const QString& addPath, const QString& fileName);
    // The settings file: "<executable name>.ini" (".xml" for sifXML) beside the executable when
    // it exists, else "Settings.ini" in the local settings folder (created if missing).
    QString IniName();
    QString GetIniExtension() const;

    // Properties.
    TPathCase PathCase() const { return FPathCase; }
    void SetPathCase(TPathCase pathCase) { FPathCase = pathCase; }
    bool SimulateNotFound() const { return FSimulateNotFound; }
    void SetSimulateNotFound(bool on) { FSimulateNotFound = on; }
    QString SubDirDocSettings() const { return FSubDirDocSettings; }
    // "\\" is taken as "/".
    void SetSubDirDocSettings(const QString& subDir);
    QString SubDirLocal() const { return FSubDirLocal; }
    void SetSubDirLocal(const QString& subDir) { FSubDirLocal = subDir; }
    QString SubDirGlobal() const { return FSubDirGlobal; }
    void SetSubDirGlobal(const QString& subDir) { FSubDirGlobal = subDir; }
    bool UseAppDataDir() const { return FUseAppDataDir; }
    void SetUseAppDataDir(bool on) { FUseAppDataDir = on; }
    bool SettingsPerInstance() const { return FSettingsPerInstance; }
    void SetSettingsPerInstance(bool on) { FSettingsPerInstance = on; }
    QString AppVersion() const { return FAppVersion; }
    void SetAppVersion(const QString& version) { FAppVersion = version; }
    TZvIniFormat IniFormat() const { return FIniFormat; }
    void SetIniFormat(TZvIniFormat format) { FIniFormat = format; }
    TSettingsDirType DirTypeLocal() const { return FDirTypeLocal; }
    TSettingsDirType DirTypeGlobal() const { return FDirTypeGlobal; }
    QString UserDirLocal() const { return FUserDirLocal; }
    QString UserDirGlobal() const { return FUserDirGlobal; }
    bool PathLocalExists() const { return FPathLocalExists; }
    bool PathGlobalExists() const { return FPathGlobalExists; }

    // The program's folder (with trailing "/") and the executable's file name; default from the
    // running program, set by tests.
    QString ProgramDir() const { return FProgramDir; }
    void SetProgramDir(const QString& dir);
    QString ExecutableName() const { return FExecutableName; }
    void SetExecutableName(const QString& name) { FExecutableName = name; }

    // The resolved shell folders, "%NAME%" -> folder (rebuilt by MakeTheList()).
    const QMap<QString, QString>& List() const { return FList; }
    void MakeTheList();

private:
    QString dirOfKind(TSettingsDirType kind, const QString& userDir, const QString& subDir) const;
    bool createDir(const QString& dir) const;
    void checkLoaded() const;

    TPathCase FPathCase = pcDontCare;
    bool FSimulateNotFound = true;
    QMap<QString, QString> FList;
    bool FRegLoaded = false;
    QString FUserDirGlobal, FUserDirLocal;
    TSettingsDirType FDirTypeLocal = sdSettingsCurrentUser;
    TSettingsDirType FDirTypeGlobal = sdSettingsCurrentUser;
    QString FSubDirDocSettings;
    QString FSubDirGlobal, FSubDirLocal;
    bool FUseAppDataDir = true;
    bool FSettingsPerInstance = false;
    bool FPathGlobalExists = false, FPathLocalExists = false;
    QString FAppVersion;
    TZvIniFormat FIniFormat = sifUnicode;
    QString FProgramDir;
    QString FExecutableName;
};
