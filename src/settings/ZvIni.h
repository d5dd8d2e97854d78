#pragma once
// TZvIni: the settings store. Every user opens it on Paths.IniName(), reads or writes a few
// values and releases it; release writes the whole file back if anything was written.
//
//   TZvIni ini(Paths.IniName());
//   int w = ini.ReadInteger("Main", "LeftWidth", 350);
//   ini.WriteBool("Main", "SaveExit", true);
//   QString error;
//   if (!ini.Save(&error))        // optional: report the write error to the user
//       Msg::error(error);
//   // release writes only what Save has not written yet, and never throws
//
// Four storage forms: sifUnicode (UTF-16 LE with byte-order mark, the program's settings file),
// sifXML (an XML document), sifANSI (UTF-8 without byte-order mark) and sifRegistry (the
// registry layer of platform/Registry.h; the file name is a key path).
#include "settings/CustomIniFile.h"

#include <QIODevice>

#include <functional>
#include <memory>

class TZvMemIniFile;
class TZvXmlIni;
class TZvRegistryIni;

enum TZvIniFormat { sifUnicode = 0, sifXML = 1, sifANSI = 2, sifRegistry = 3 };

class TZvIni;
// For the areas above: ini itself when it opens (TZvIni::Open), otherwise fallback, an empty
// store that reads the defaults and writes nowhere, so the unreadable file stays as it is.
//   TZvIni file(paths.IniName()), none{QString()};
//   TCustomIniFile& ini = OpenedOr(file, none);
TCustomIniFile& OpenedOr(TZvIni& ini, TZvIni& fallback, QString* error = nullptr);

class TZvIni : public TCustomIniFile {
public:
    // sifUnicode; the file is loaded by the first operation.
    explicit TZvIni(const QString& fileName);
    // The given form; the file is loaded at once (a file that cannot be read: see Open).
    TZvIni(const QString& fileName, TZvIniFormat format);
    // Writes back when SaveAtFree, a file name and Changed(); a write error is swallowed here
    // (call Save() first to see it). Never throws.
    ~TZvIni() override;

    TZvIniFormat IniFormat() const { return FIniFormat; }
    bool SaveAtFree() const { return FSaveAtFree; }
    void SetSaveAtFree(bool save) { FSaveAtFree = save; }
    // A write, erase or delete was requested since the last save.
    bool Changed() const { return FChanged; }
    void SetChanged(bool changed) { FChanged = changed; }

    bool SectionExists(const QString& section) const override;
    QString ReadString(const QString& section, const QString& name,
                       const QString& def) const override;
    void WriteString(const QString& section, const QString& name, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString& section) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& name) override;
    bool ValueExists(const QString& section, const QString& name) const override;
    double ReadFloat(const QString& section, const QString& name, double def) const override;
    void WriteFloat(const QString& section, const QString& name, double value) override;

    // Writes the store now if the file name is not empty and its folder exists; on success
    // Changed() is cleared. A failure (Changed() stays set) as every store reports it (see
    // TCustomIniFile::UpdateFile): the text in *error, or without error "Fehler beim Speichern
    // der Konfigurationsdatei:" + line break + the text through the error reporter (the program
    // installs one that shows an error box). A missing folder is no error box: false, and the
    // text only in *error. True without a file name (a store in memory).
    bool UpdateFile(QString* error = nullptr) override;

    // Explicit save: writes the whole store if Changed() (and a file name is set), atomically.
    // Returns false and puts a German error text into *error when writing fails; the old file
    // then stays intact and Changed() stays set. Returns true when there was nothing to write.
    bool Save(QString* error = nullptr);

    // Loads the file if not done yet; never throws. False with a German text in *error when the
    // file exists but cannot be read at all (a folder, a device, no permission): the store must
    // then not be used, and the old file is never replaced. Inside settings every other
    // operation throws EZvIniError for such a file; the areas above call Open first instead of
    // catching.
    bool Open(QString* error = nullptr);

    // Loads the file if not done yet; empty, or a German text when it was not read whole or not
    // decoded cleanly (see TZvMemIniFile::LoadProblem). A file that cannot be opened at all
    // throws EZvIniError as every other operation does.
    QString LoadProblem() const;

    // The two INI forms only (throw EZvIniError otherwise).
    void SaveToStream(QIODevice& stream) const;
    QStringList GetStrings() const;
    void SetStrings(const QStringList& lines);
    void SetStrings(const QString& text);

private:
    void init() const;
    bool writeNow(QString* error);

    // Backing objects; exactly one exists after init().
    mutable std::unique_ptr<TZvXmlIni> XML;
    mutable std::unique_ptr<TZvMemIniFile> Ini;
    mutable std::unique_ptr<TZvRegistryIni> Reg;
    TZvIniFormat FIniFormat = sifUnicode;
    mutable bool InitDone = false;
    bool FSaveAtFree = true;
    bool FChanged = false;
};
