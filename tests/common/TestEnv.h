#pragma once
// Test support shared by every test executable.
//
// Before anything else runs, the test main points HOME, the XDG folders and TMPDIR into a fresh
// temporary folder and names a fontconfig configuration that reads only that folder's fonts (plus
// DejaVu from Debian's fonts-dejavu-core, so widgets have a face to draw with). No test reads or
// changes the real user's settings, fonts, trash or fontconfig files.
#include <QString>

namespace gmtest {

// Root of this run's temporary folder (HOME is "<root>/home").
QString tempRoot();
// $XDG_CONFIG_HOME and $XDG_DATA_HOME of this run.
QString configHome();
QString dataHome();
// The user's fonts folder of this run ($XDG_DATA_HOME/fonts), created.
QString userFontsDir();
// A new, empty folder below the temporary root; name is a readable prefix.
QString makeTempDir(const QString& name);
// Generated fixture fonts (built by tests/fixtures) and the source tree.
QString fixturesDir();
QString sourceDir();
// Removes the settings folder of this run, so the next read sees a first start.
void resetSettings();

// The update check in tests: its defaults lie in the machine root of this run, as an
// administrator would set them for every user (the program reads them there and writes only the
// user's file). By default the automatic check is off ("Interval" = "aaiDisabled") and "Server"
// names a closed port on 127.0.0.1, so no window test opens the assistant or reaches another
// address (also after resetSettings(), which removes the user's file). Tests of the check write
// their own values and put the defaults back with restoreUpdateCheckDefaults(), which also
// removes the key from the user's file.
inline constexpr char kUpdateCheckKey[] = "Software/Tavelin/Common/VKQ/UpdateCheck";
inline constexpr char kLoopbackUpdateServer[] = "http://127.0.0.1:9/";
QString updateCheckRegistryFile();
void restoreUpdateCheckDefaults();
// Removes the update-check key from the machine's and the user's file: the program's own
// defaults apply (a test that sets its own "Server" right after).
void clearUpdateCheck();

} // namespace gmtest
