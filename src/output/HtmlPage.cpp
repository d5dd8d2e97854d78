/*
 * Builds an HTML page of font samples as byte arrays and leaves the saving to the caller. A page
 * is the result of head(), then one block() per font, then foot(), joined in that order. Inside
 * block() the display name goes through escapeName() and then latin1Bytes(). The pictures and
 * archives must be saved under img/ and zip/ with the names from imageFileName() and
 * zipFileName(), since the page refers to them by those names. The functions share no state.
 */
#include "output/HtmlPage.h"

#include "platform/AppPaths.h"

#include <QLocale>

namespace HtmlPage {

namespace {

// The charset named here must agree with the bytes latin1Bytes() makes; a browser would otherwise
// show umlauts wrongly.
const char* const kHead[] = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
    "<html>",
    "<head>",
    "<title>Schriften</title>",
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">",
    "<style type=\"text/css\">",
    "<!--",
    "div.FontEx {text-align:center;font-family:Verdana,Helvetica,sans-serif;font-size:1em;"
    "margin-bottom:25px;}",
    "img.FontEx {}",
    "p.FontName {margin-top:3px}",
    "a.dl {}",
    "-->",
    "</style>",
    "</head>",
    "<body>",
};

void addLine(QByteArray& out, const QByteArray& line) {
    out += line;
    out += "\r\n";
}

} // namespace

QString escapeName(const QString& name) {
    QString out;
    out.reserve(name.size() + 16);
    for (char32_t c : name.toUcs4()) {
        switch (c) {
        case U'&':
            out += QLatin1String("&amp;");
            break;
        case U'<':
            out += QLatin1String("&lt;");
            break;
        case U'>':
            out += QLatin1String("&gt;");
            break;
        case U'"':
            out += QLatin1String("&quot;");
            break;
        default:
            // 0x80 to 0x9F are control characters in ISO-8859-1, but browsers read such bytes as
            // Windows-1252 signs, so they become blanks as well. U+20AC is above 0xFF and comes
            // out as &#8364;, while U+00E4 stays one character.
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
                out += QLatin1Char(' ');
            else if (c > 0xFF)
                out += QStringLiteral("&#%1;").arg(quint32(c));
            else
                out += QChar(char16_t(c));
        }
    }
    return out;
}

QByteArray latin1Bytes(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out += c.unicode() <= 0xFF ? char(c.unicode()) : '?';
    return out;
}

QByteArray head() {
    QByteArray out;
    for (const char* line : kHead)
        addLine(out, line);
    return out;
}

QByteArray block(int n, int width, int height, const QString& displayName, bool withZip,
                 int zipNumber) {
    // Escaping has to come first: it turns characters above U+00FF into plain ASCII references,
    // which the byte conversion would otherwise replace by question marks. The result serves the
    // alt attribute as well as the caption, which is why the quotation mark is escaped too.
    const QByteArray name = latin1Bytes(escapeName(displayName));
    // A zipNumber of 0 or less falls back to n. Font 5 with zipNumber 3 shows img/font5.png but
    // links to zip/font3.zip.
    const QByteArray link = withZip ? "&nbsp;&nbsp;&nbsp;<a href=\"zip/" +
                                          zipFileName(zipNumber > 0 ? zipNumber : n).toLatin1() +
                                          "\">Download</a>"
                                    : QByteArray();
    QByteArray out;
    addLine(out, "<div class=\"FontEx\">");
    addLine(out, "<img class=\"FontEx\" src=\"img/" + imageFileName(n).toLatin1() + "\" width=\"" +
                     QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) +
                     "\" border=\"0\" alt=\"" + name + "\">");
    addLine(out, "<p class=\"FontName\">" + name + link + "</p>");
    addLine(out, "</div>");
    return out;
}

QByteArray foot() {
    QByteArray out;
    addLine(out, "</body>");
    addLine(out, "</html>");
    return out;
}

QString imageFileName(int n) {
    return QStringLiteral("font%1.png").arg(n);
}

QString zipFileName(int n) {
    return QStringLiteral("font%1.zip").arg(n);
}

QString pagePath(const QString& folder, const QString& fileName) {
    QString path = AppPaths::withTrailingSlash(folder) + fileName;
    // Just these two endings count, so "fonts.2" becomes "fonts.2.htm" and "Fonts.HTML" stays as
    // it is.
    if (!path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        path += QLatin1String(".htm");
    return path;
}

QString checkImageSize(qint64 width, qint64 height) {
    // The width is tested first, which keeps the product within 64 bits for heights in the int
    // range. At the full width of 32767 pixels a height of 2048 still passes (268427264 bytes),
    // 2049 does not.
    if (width <= kMaxImageWidth && width * height * 4 <= kMaxImageBytes)
        return {};
    const QLocale locale;
    return QStringLiteral("Das Bild einer Schriftprobe wäre %1 × %2 Pixel groß. Erlaubt sind "
                          "höchstens %3 Pixel Breite und %4 MB. Bitte wählen Sie eine kleinere "
                          "Schriftgröße oder einen kürzeren Beispieltext.")
        .arg(locale.toString(width), locale.toString(height), locale.toString(kMaxImageWidth),
             locale.toString(kMaxImageBytes / (1024 * 1024)));
}

} // namespace HtmlPage
