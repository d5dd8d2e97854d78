#pragma once
// The installed-font helpers over the fontconfig layer, in the form the install and uninstall
// commands call them. A bare file name means a file in the user's fonts folder; a full path
// names the file itself; a relative name with a folder part is refused with an error box.
#include <QString>
#include <QStringList>

// Installed-font helpers over the platform's font registry. A bare file name means a file in
// the user's fonts folder; a full path names the file itself. A relative name with a folder part
// is refused with "FileName with a Path is not allowed!" (error box) and false.
bool FontTTFRegister(const QString& fontName, const QString& fileName);
bool FontType1Register(const QString& psName, const QString& fileName);
bool FontTTFDeRegister(const QString& fileName);
bool FontType1DeRegister(const QString& fileName);
// Canonical full paths of the installed fonts (Type 1: outline files and their .pfm partners).
bool FontTTFGetRegistered(QStringList& list);
bool FontType1GetRegistered(QStringList& list);
