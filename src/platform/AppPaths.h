#pragma once
// The program's folder, its data files and the small path helpers every area shares.
#include <QString>

namespace AppPaths {

// Folder of the executable, with a trailing "/".
QString programDir();
// The name the program is started by: the executable's file name, less the "-main" of the
// whole program (glyphmoor-main, which `glyphmoor` beside it starts for everything but a
// listing), so that both find the same files named after the program (glyphmoor.ini).
QString programName();
QString programNameOf(const QString& executableFileName);
// A data file of the program (help page, names list, "Schriften"): beside the executable first,
// then in the installed data folder. Returns the path beside the executable when neither exists.
QString dataFile(const QString& name);
// "a" + "/" + "b": no second "/" when a ends with one; b loses a leading "/" or "./"; an empty
// part contributes nothing.
QString joinPath(const QString& a, const QString& b);
// Path with exactly one trailing "/" added when missing (an empty path stays empty).
QString withTrailingSlash(const QString& path);
// Two folders are the same when, each with a trailing "/", they are equal (case-sensitive on
// this platform).
bool sameDir(const QString& a, const QString& b);

} // namespace AppPaths
