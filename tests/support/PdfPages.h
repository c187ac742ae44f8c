// Printed pages read back with poppler's tools: a PDF's report (pdfinfo), its
// first page as a grey image (pdftoppm), its text (pdftotext), and the
// printer settings the printing tests use, and its words with their boxes
// (pdftotext -bbox).
#pragma once

#include "foundation/Printer.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <string>
#include <vector>

// A4 at 600 dpi whatever paper the machine's locale would choose.
PrinterDriverSettings A4AtSixHundred();

QString PdfInfo(const std::string& pdf);
// The page size pdfinfo reports, in points.
QSizeF PdfPageSizePoints(const QString& info);
// The first page rendered by pdftoppm at the resolution, in grey.
QImage RenderFirstPage(const TempFolder& folder, const std::string& pdf, int dpi);
// A region of the first page (in pixels at the resolution) rendered by pdftoppm, in grey or in colour.
QImage RenderPageRegion(const TempFolder& folder, const std::string& pdf, int dpi, const QRect& region,
                        bool colour = false);
// The document's title as pdfinfo reports it.
QString PdfTitle(const QString& info);
// pdftotext's text of the whole document; with layout, "-layout" keeps a line's texts on one line.
QString PdfText(const std::string& pdf, bool layout = false);
struct PdfWord {
    QString text;
    QRectF box; // in points from the page's top-left corner
};
// The words of the first page as pdftotext -bbox finds them.
std::vector<PdfWord> PdfWords(const std::string& pdf);
// The bounding box of the page's dark pixels (grey below 128).
QRect DarkBounds(const QImage& page);
