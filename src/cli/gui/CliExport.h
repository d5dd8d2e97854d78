#pragma once
// The command-line forms of the output: "--html" writes the HTML sample page, "--pdf" prints
// the sample sheet into a PDF file. Both need a GUI application object (offscreen).
#include <QStringList>

int runHtmlCommand(const QStringList& args);
int runPdfCommand(const QStringList& args);
