#pragma once
// Companion files of font file items (the rule is SearchLinkedFiles of fontfiles/FindFile.h:
// same folder, exactly the same base name, one further extension, the font's own file among
// them), and an index that lists each folder once for an operation over many items.
#include "fontfiles/FindFile.h"

#include <QString>
#include <QStringList>

#include <unordered_map>

class TFontFileItem;

// The bare names of the item's companion files (its own file included).
QStringList SearchLinkedFiles(const TFontFileItem& item);

// The same for many items of one operation: each folder is listed once, on first use (names
// sorted).
class TLinkedFilesIndex {
public:
    QStringList linkedFiles(const TFontFileItem& item);
    QStringList linkedFiles(const QString& folder, const QString& fileName);
    // How many folders were listed (one per folder).
    int foldersListed() const { return int(m_folders.size()); }

private:
    // folder -> base name -> bare names with that base name and one further extension
    std::unordered_map<QString, std::unordered_map<QString, QStringList>> m_folders;
};

// The base name of a file name ("Foo.ttf" -> "Foo"); a name without extension has none (empty).
QString LinkedBaseName(const QString& fileName);

// Whether a bare file name matches one of the ";"-separated masks ("*.ttf;*.otf"), ignoring
// the letter case of the extension: another font file is no companion for install and
// uninstall.
bool MatchesFontMasks(const QString& fileName, const QString& masks);
