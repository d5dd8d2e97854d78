/*
 * Works out where the text of the sample sheet goes and puts its fixed texts together. The report
 * first gets a page geometry, then cuts a sample with breakSample() and passes the pieces to
 * writeLn(), which splits them at line breaks and moves y down the page. Widths and heights come
 * in through Measure and ICanvas, so nothing here depends on a printer.
 */
#include "output/PrintLayout.h"

#include <QRegularExpression>

#include <cmath>

namespace PrintLayout {

int marginPixels(int dpiX, int mm) {
    // std::lround rounds half away from zero.
    return int(std::lround(double(dpiX) / 25.4 * double(mm)));
}

TPageGeometry pageGeometry(int dpiX, int pageWidthPx, int pageHeightPx, int marginMm) {
    TPageGeometry g;
    g.left = marginPixels(dpiX, marginMm);
    g.top = 100;
    g.bottom = pageHeightPx - 200;
    // The left margin is kept free on the right as well: at 600 dpi and 20 mm a page 4960 pixels
    // wide leaves 4960 - 2 * 472 = 4016.
    g.width = pageWidthPx - 2 * g.left;
    return g;
}

QStringList breakSample(const QString& text, int widthLimit, const Measure& measure) {
    QStringList out;
    QString pending;
    int lineStart = 0; // index in pending after the last line break
    for (char32_t c : text.toUcs4()) {
        if (c == U' ' && pending.isEmpty())
            continue;
        const QString ch = QString::fromUcs4(&c, 1);
        pending += ch;
        if (c == U'\r' || c == U'\n') {
            lineStart = int(pending.size());
            continue;
        }
        // The character that reaches the limit stays in this piece: with a limit of 10 and
        // characters 3 wide, a piece holds four of them and is 12 wide.
        if (measure(pending.mid(lineStart)) < widthLimit)
            continue;
        out << pending;
        pending.clear();
        lineStart = 0;
    }
    out << pending;
    return out;
}

bool writeLn(ICanvas& canvas, const QString& text, int x, int topY, int& y, int bottomY) {
    // Handled apart because the split below would make two empty lines of a single CR LF.
    if (text.isEmpty() || text == QLatin1String("\r\n")) {
        y += canvas.emptyLineHeight();
        return true;
    }
    // CR LF stands before the single CR in the pattern, otherwise it would count as two breaks.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    // A trailing break leaves one more empty line, as split() gives it.
    const QStringList lines = text.split(breaks);
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            y += canvas.emptyLineHeight();
            continue;
        }
        const int h = canvas.textHeight(line);
        // Tested once per line, so a line higher than the page is still drawn, at topY.
        if (bottomY > 0 && y + h > bottomY) {
            if (!canvas.newPage())
                return false;
            y = topY;
        }
        canvas.drawText(x, y, line);
        y += h;
    }
    return true;
}

QString sizeLine(int pointSize) {
    return QStringLiteral("Schriftgröße: %1pt").arg(pointSize);
}

QString styleLine(const QString& defaultStyleText) {
    return QStringLiteral("Schriftstil: ") + defaultStyleText;
}

QString countLine(int count) {
    return QStringLiteral("Ausgewählte Schriften: %1").arg(count);
}

QString printerLine(const QString& name, int dpiX, int dpiY) {
    return QStringLiteral("Drucker: %1 mit %2x%3 DPI").arg(name).arg(dpiX).arg(dpiY);
}

QString printedLine(const QString& appTitle, const QDateTime& when) {
    return QStringLiteral("gedruckt mit %1 am %2")
        .arg(appTitle, when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

QString caption(const QString& displayName, bool resolved, bool withPath, const QString& path) {
    QString text = resolved ? QString() : QStringLiteral(">>FEHLER<< ");
    text += displayName;
    if (withPath)
        text += QStringLiteral(", ") + path;
    return text;
}

QString jobName(const QString& programName, const QString& title) {
    return programName + QStringLiteral(" [") + title + QLatin1Char(']');
}

} // namespace PrintLayout
