#pragma once
// Texts from font files and file names may hold control characters (line breaks, escape
// sequences, bidirectional overrides). These helpers keep them from reaching a terminal or
// breaking a one-line display.
#include <QString>

// A character that changes how the text around it is shown: C0 and C1 controls, DEL, the
// bidirectional embeddings, overrides and isolates, zero-width and line/paragraph separators.
bool IsControlCharacter(char32_t c);

// For a terminal: "\\" -> "\\\\", LF -> "\\n", CR -> "\\r", TAB -> "\\t", any other control
// character below U+0100 -> "\\xHH", the rest -> "\\uHHHH". Plain text stays as it is.
QString EscapeControls(const QString& text);

// For a one-line display: each control character becomes a visible placeholder (the Unicode
// control picture for C0 and DEL, else U+FFFD).
QString ShowControls(const QString& text);

// A file name's bytes as text: valid UTF-8 as it is, each byte of an invalid sequence as "\\xHH".
QString NameBytesText(const QByteArray& name);
// The bytes are valid UTF-8 (so Qt's file functions reach the file under its decoded name).
bool IsValidUtf8(const QByteArray& bytes);

// For searching without regard to case and accents: "Łódź Süß" -> "lodz suss" (decomposed,
// combining marks dropped, case-folded; a few letters without a decomposition are mapped).
QString FoldForSearch(const QString& text);
