#pragma once
// The sample sheet on a printer (or PDF file): the header, then per font the sample text in its
// own face and a caption. Text is measured with the printer's metrics. GUI thread (fonts).
#include "fontfiles/FontStyles.h"
#include "preview/FaceSettings.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class QPrinter;
class TFontFileItem;

struct TPrintJob {
    QString title;             // "Titel des Berichts"
    bool printFileName = true; // "Dateiname drucken"
    int marginMm = 20;         // left margin
    int pointSize = 12;        // the size setting of the main window
    QString sampleText;        // the single preview's whole text
    TFontStyles defaultStyles = 0;
    QString programName;                     // print job name
    QString appTitle;                        // "gedruckt mit ..."
    QString printerName;                     // shown after "Drucker: "
    int shownCount = 0;                      // N of "Ausgewählte Schriften: "
    std::vector<const TFontFileItem*> items; // in list order, faces loaded
    QDateTime when;                          // empty: now
    // The variation and feature settings of each font (unset or empty: the face's defaults,
    // drawn by Qt); a font with settings of its own is drawn by the shaping renderer.
    std::function<TFaceSettings(const TFontFileItem*)> faceSettings;
};

// Prints the job. Empty on success, else the German error text (nothing is reported as done).
// progress, when set, is called after each font with the number done.
QString PrintReport(QPrinter& printer, const TPrintJob& job,
                    const std::function<void(int done)>& progress = {});

// "PDF-Datei" for a printer that writes a PDF file, else the printer's name.
QString PrinterDisplayName(const QPrinter& printer);
// "Tavelin Glyphmoor" (organisation and application name) and the same with the version: the
// print job's name and the application title of the header.
QString ProgramName();
QString ApplicationTitle();
// The text shown for PDF output.
QString PdfPrinterName();
