#pragma once
// The HTML sample page export without its dialog: one PNG image per font (drawn on the GUI
// thread, encoded in a thread pool), optional ZIP archives (compressed in the pool, the fonts
// streamed into them), the page put together block by block in font order. The images and
// archives of a run wait in a folder of their own beside img/ and zip/; only when all are
// written (also after a cancel) do they take their places together with the page, so a run
// that fails or is killed leaves the older page and everything it refers to as they were. The
// dialog and the command line both run it.
#include "preview/FaceSettings.h"

struct TShapedText;

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QFont;
class TFontFileItem;

struct THtmlExportOptions {
    QString folder;   // D: the page's folder; img/ and zip/ are created in it
    QString pagePath; // P
    int pointSize = 35;
    bool useFontName = false; // "Name der Schriftart" instead of the text
    QString text;
    bool createZip = true;
    // Worker threads for PNG and ZIP: -1 the machine's count, 0 none (all on the calling thread).
    int threads = -1;
    // The variation and feature settings of each font (unset or empty: the defaults).
    std::function<TFaceSettings(const TFontFileItem*)> faceSettings;
};

struct THtmlExportResult {
    bool ok = false;
    bool cancelled = false;
    int exported = 0;
    // Fonts whose download is the archive of another face of the same collection file (the file
    // is packed once).
    int sharedArchives = 0;
    QString error; // German, when not ok
    // Longest time between two afterFont calls (or from the start to the first), ms.
    qint64 longestGapMs = 0;
};

class THtmlExport {
public:
    // Before each font: the caption for the progress window.
    std::function<void(const QString& caption)> onFontStart;
    // After each font: advance, pump the events; true ends the run after this font.
    std::function<bool()> afterFont;

    // The items in export order, their faces loaded.
    THtmlExportResult run(const std::vector<const TFontFileItem*>& items,
                          const THtmlExportOptions& options);
};

// The checks before a run, shared by the dialog and the command line: an empty sample text and
// an image above the size limit (measured in the substitute face with the longest text) are
// refused with a German message; empty when the run may start.
QString CheckHtmlExport(const std::vector<const TFontFileItem*>& items,
                        const THtmlExportOptions& options);

namespace HtmlSample {

// The font a sample is drawn with: the resolved face (else "Arial"), the size in points at the
// screen's resolution, the item's own styles.
QFont sampleFont(const TFontFileItem& item, int pointSize);
// Size of the image: the text's width (plus an "I" when italic) by the font's height.
QSize imageSize(const QFont& font, const QString& text);
// Dots per inch the images are drawn at (the screen's logical resolution).
int screenDpi();
// Black text on white; a text of no width still gives one pixel column.
QImage render(const QFont& font, const QString& text, QSize size);
// The same for text laid out by the shaping renderer (a font with settings of its own).
QImage renderShaped(const TShapedText& text, QSize size);

// Files of the item's archive (bare names in its folder): the file itself; for Type 1 the
// .pfm, .pfb, .afm and .inf files of its name.
QStringList archiveFiles(const TFontFileItem& item);
// Writes a ZIP archive (deflate, highest level, UTF-8 names) of the files of folder under
// their bare names, replacing zipPath only once it is complete. The files are streamed into it
// (memory does not grow with their size). sync false: the caller syncs the disk itself.
bool writeArchive(const QString& zipPath, const QString& folder, const QStringList& names,
                  QString* error, bool sync = true);
// Writes the image as PNG, replacing pngPath only once it is complete.
bool writePng(const QImage& image, const QString& pngPath, QString* error, bool sync = true);

} // namespace HtmlSample
