#pragma once
// The arithmetic of the sample sheet, free of printers and widgets: the page geometry in
// device pixels, the breaking of a sample text into printed lines, the line writer over an
// abstract canvas and the header's texts.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace PrintLayout {

// Left edge of the text: dpiX / 25.4 × mm, rounded half away from zero (600 dpi, 20 mm: 472).
int marginPixels(int dpiX, int mm);

// Geometry of the printable area in device pixels, origin at its top left.
struct TPageGeometry {
    int left = 0;   // L
    int top = 100;  // T, a fixed pixel count
    int bottom = 0; // B = height - 200, the lowest y a line may reach
    int width = 0;  // W = width - 2 L
};
TPageGeometry pageGeometry(int dpiX, int pageWidthPx, int pageHeightPx, int marginMm);

// Width of a text in the sample font, in device pixels.
using Measure = std::function<int(const QString&)>;

// Breaks the sample text character by character (code points) into the strings the line
// writer prints: a blank is skipped while the pending string is empty; any other character is
// appended, and when pending with it reaches the width limit the pending string is printed and
// emptied. A line break goes into the pending string (the line writer splits there); the width
// test measures the text after the last break. The last pending string is printed too, an
// empty one as an empty line.
QStringList breakSample(const QString& text, int widthLimit, const Measure& measure);

// What the line writer draws on.
class ICanvas {
public:
    virtual ~ICanvas() = default;
    // Height of a line of text in the current font.
    virtual int textHeight(const QString& text) = 0;
    // Height of the letter "W": an empty line.
    virtual int emptyLineHeight() = 0;
    // Starts a new page; false when the device refused.
    virtual bool newPage() = 0;
    virtual void drawText(int x, int y, const QString& text) = 0;
};

// Writes one or more lines at x from y on, advancing y; before a non-empty line that would pass
// bottomY (when positive) a new page starts and y becomes topY. Empty lines never start a page.
// False when a new page could not be started (nothing more is drawn).
bool writeLn(ICanvas& canvas, const QString& text, int x, int topY, int& y, int bottomY);

// Header texts.
QString sizeLine(int pointSize);                              // "Schriftgröße: 12pt"
QString styleLine(const QString& defaultStyleText);           // "Schriftstil: Normal"
QString countLine(int count);                                 // "Ausgewählte Schriften: 3"
QString printerLine(const QString& name, int dpiX, int dpiY); // "Drucker: X mit 600x600 DPI"
// "gedruckt mit <app> am 18.12.2026 13:04:05" (no time zone).
QString printedLine(const QString& appTitle, const QDateTime& when);
// Caption under a sample: ">>FEHLER<< " when the face was not resolved, the name, ", " and the
// path when withPath.
QString caption(const QString& displayName, bool resolved, bool withPath, const QString& path);
// Name of the print job: "<program> [<title>]".
QString jobName(const QString& programName, const QString& title);

} // namespace PrintLayout
