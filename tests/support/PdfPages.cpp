#include "support/PdfPages.h"

#include <QImageReader>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

PrinterDriverSettings A4AtSixHundred()
{
    PrinterDriverSettings driver;
    driver.pageSizeId = QPageSize::A4;
    driver.resolution = 600;
    return driver;
}

QString PdfInfo(const std::string& pdf)
{
    return Run("pdfinfo", {QString::fromStdString(pdf)});
}

QSizeF PdfPageSizePoints(const QString& info)
{
    QRegularExpression pattern(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)");
    QRegularExpressionMatch match = pattern.match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

QImage RenderFirstPage(const TempFolder& folder, const std::string& pdf, int dpi)
{
    const QString base = QString::fromStdString(folder.File("page"));
    Run("pdftoppm", {"-r", QString::number(dpi), "-gray", "-singlefile", "-f", "1", "-l", "1",
                     QString::fromStdString(pdf), base});
    // A page at 600 dpi is larger than Qt reads by default.
    QImageReader::setAllocationLimit(1024);
    return QImage(base + ".pgm");
}

QImage RenderPageRegion(const TempFolder& folder, const std::string& pdf, int dpi, const QRect& region, bool colour)
{
    const QString base = QString::fromStdString(folder.File("region"));
    QStringList arguments{"-r", QString::number(dpi), "-singlefile", "-f", "1", "-l", "1", "-x",
                          QString::number(region.x()), "-y", QString::number(region.y()), "-W",
                          QString::number(region.width()), "-H", QString::number(region.height()),
                          QString::fromStdString(pdf), base};
    if (!colour)
        arguments.prepend("-gray");
    Run("pdftoppm", arguments);
    return QImage(base + (colour ? ".ppm" : ".pgm"));
}

QString PdfTitle(const QString& info)
{
    const QRegularExpressionMatch match = QRegularExpression(R"(^Title:\s+(.*)$)", QRegularExpression::MultilineOption)
                                              .match(info);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString PdfText(const std::string& pdf, bool layout)
{
    QStringList arguments{"-enc", "UTF-8"};
    if (layout)
        arguments << "-layout";
    return Run("pdftotext", arguments << QString::fromStdString(pdf) << "-");
}

std::vector<PdfWord> PdfWords(const std::string& pdf)
{
    const QString page = Run("pdftotext", {"-bbox", "-enc", "UTF-8", "-f", "1", "-l", "1",
                                           QString::fromStdString(pdf), "-"});
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    for (auto match = word.globalMatch(page); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QPointF topLeft(found.captured(1).toDouble(), found.captured(2).toDouble());
        const QPointF bottomRight(found.captured(3).toDouble(), found.captured(4).toDouble());
        words.push_back({found.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

QRect DarkBounds(const QImage& page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}
