#pragma once
// The HTML sample page as text: its head, one block per font and its foot, the escaping of the
// display names and the checks of the dialog (page path, image size). Widget-free; the page is
// ISO-8859-1 bytes with CR LF line ends.
#include <QByteArray>
#include <QString>

namespace HtmlPage {

// Display name for the page: "&", "<", ">" and the quotation mark as entities (one pass),
// control characters as a blank, every character above U+00FF as one decimal reference per
// code point ("&#128512;" for U+1F600, not two surrogate references). The result holds only
// characters up to U+00FF.
QString escapeName(const QString& name);

// The text as ISO-8859-1 bytes. Every character must be U+00FF or below (escapeName and the
// literal parts guarantee it); anything above becomes "?".
QByteArray latin1Bytes(const QString& text);

// Head lines up to "<body>", each ending in CR LF.
QByteArray head();
// The four lines of font n (1-based): image w × h pixels, escaped name, download link when
// withZip (to archive zipNumber, 0: the font's own n; the faces of one collection file share
// the archive of the first).
QByteArray block(int n, int width, int height, const QString& displayName, bool withZip,
                 int zipNumber = 0);
// "</body>", "</html>".
QByteArray foot();

// "font" + n + ".png" / ".zip".
QString imageFileName(int n);
QString zipFileName(int n);

// The page path: folder and file name joined by one "/", ".htm" added unless the name ends with
// ".htm" or ".html" (any case).
QString pagePath(const QString& folder, const QString& fileName);

// Largest image the export draws: at most this wide and at most this many bytes (4 per pixel
// while it is drawn).
constexpr qint64 kMaxImageWidth = 32767;
constexpr qint64 kMaxImageBytes = 256LL * 1024 * 1024;
// Empty when an image of width × height pixels may be drawn, else the German message that says
// what to change.
QString checkImageSize(qint64 width, qint64 height);

} // namespace HtmlPage
