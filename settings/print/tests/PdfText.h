#pragma once
// Reading rendered PDF files back: their text and page count (poppler-utils).
#include <QString>

namespace mk::test {

// pdftotext of the whole file (or of page `page` only), layout kept.
QString pdfText(const QString& pdf, int page = 0);
// Number of pages pdfinfo reports; -1 when the file cannot be read.
int pdfPages(const QString& pdf);
// A QGuiApplication for the fonts, unless an application exists already.
void ensureGuiApp();
// Runs a program and returns its standard output; exitCode receives its
// code, standardError what it wrote there.
QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr,
                QString* standardError = nullptr);

} // namespace mk::test
