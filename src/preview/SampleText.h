#pragma once
// The sample texts of the preview ("Beispieltext"), shared by the single preview, printing and
// the command line.
#include <QString>

// The sample texts of rgText, in order; index 0 is the user's own text.
inline constexpr int kSampleTextCount = 6;
QString SampleText(int index, const QString& userText);
// All characters of the Windows-1252 code page from 0x21 to 0xFF as Unicode characters (the five
// unassigned positions as the C1 controls of the same number).
QString AllCharactersText();
