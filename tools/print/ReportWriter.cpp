/*
 * Measures and draws table cells with QTextLayout, so a row's measured height matches what is
 * drawn, and prints a paginated table on a CPrinter in device pixels measured from the printable
 * area. Columns are added first and SetCell fills each row's pending cells. The first PrintRow
 * starts the document, lays out the columns and prints the header. Each row is measured, and when
 * it would reach the footer a footer, a new page and a new header come first; then a grid line,
 * the shading and the cells are drawn. m_nCurrentY is the y cursor that the header, grid lines and
 * rows move down, and m_nTableTop is where the vertical lines start. Finish prints any pending row
 * and the last footer, then ends the job.
 */
#include "tools/print/ReportWriter.h"

#include "foundation/Printer.h"
#include "tools/print/PrintMessages.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

// Turns the DrawText-style flags into a QTextOption: right wins over centre, and text wraps only
// when word break is given without single line; edit control lets a word longer than the line
// break anywhere.
QTextOption CellOption(uint32_t format, double tabWidth)
{
    QTextOption option;
    Qt::Alignment alignment = Qt::AlignLeft;
    if (format & kDtRight)
        alignment = Qt::AlignRight;
    else if (format & kDtCenter)
        alignment = Qt::AlignHCenter;
    option.setAlignment(alignment);
    if (format & kDtSingleLine || !(format & kDtWordBreak))
        option.setWrapMode(QTextOption::NoWrap);
    else
        option.setWrapMode((format & kDtEditControl) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                     : QTextOption::WordWrap);
    // A zero or negative width keeps Qt's default tab stops.
    if (tabWidth > 0)
        option.setTabStopDistance(tabWidth);
    return option;
}

} // namespace

int LayOutCellText(QPainter& painter, const QFont& font, const QString& text, const QRect& rect, uint32_t format,
                   double tabWidth, bool draw)
{
    // DrawText's lines: a line feed (with or without a carriage return) starts a new one.
    QString lines = text;
    lines.replace("\r\n", "\n");
    // The line separator is what makes QTextLayout start a new line, so one layout measures every
    // line of the cell.
    lines.replace('\n', QChar::LineSeparator);
    QTextLayout layout(lines, font, painter.device());
    layout.setTextOption(CellOption(format, tabWidth));
    layout.beginLayout();
    double y = 0;
    const bool oneLine = format & kDtSingleLine;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A single line takes every character, so it is never cut at the rectangle's width; other
        // lines wrap at that width.
        if (oneLine)
            line.setNumColumns(lines.size());
        else
            line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        // y sums the line heights, so after the loop it is the text's height.
        y += line.height();
        if (oneLine)
            break;
    }
    layout.endLayout();
    // Rounded up so a fractional last line is not cut: 31.2 becomes 32.
    const int height = static_cast<int>(std::ceil(y));
    if (draw) {
        painter.save();
        painter.setFont(font);
        // A line sized by its column count is only as wide as its text, so the option's alignment
        // has no room to act; x places it by hand. With a 200-pixel rectangle and text 50 wide,
        // right gives x 150 and centre gives 75.
        if (oneLine && layout.lineCount() > 0) {
            // One line placed across the rectangle by the alignment, as DT_SINGLELINE does.
            QTextLine line = layout.lineAt(0);
            double x = 0;
            if (format & kDtRight)
                x = rect.width() - line.naturalTextWidth();
            else if (format & kDtCenter)
                x = (rect.width() - line.naturalTextWidth()) / 2;
            line.setPosition(QPointF(x, 0));
        }
        // Nothing is clipped: text taller or wider than the rectangle spills past it.
        layout.draw(&painter, rect.topLeft());
        painter.restore();
    }
    return height;
}

// Measured the same way as a single-line cell, so DrawCell's fitting agrees with what
// LayOutCellText draws; with no valid line the width is 0.
double TabbedTextWidth(QPainter& painter, const QFont& font, const QString& text, double tabWidth)
{
    QTextLayout layout(text, font, painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    if (tabWidth > 0)
        option.setTabStopDistance(tabWidth);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double width = 0;
    if (line.isValid()) {
        line.setNumColumns(text.size());
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

} // namespace tarnwick

using namespace tarnwick;

namespace {

// The fill colour of a shaded row's cells.
constexpr QRgb kShade = 0xFFF0F0F0;

// CStringX text is read as UTF-8.
QString ToQ(const CStringX& text)
{
    return QString::fromUtf8(text.c_str());
}

} // namespace

CReportWriter::CReportWriter() = default;

// Finishing on destruction means a writer that goes out of scope still sends a started job and
// closes its printer.
CReportWriter::~CReportWriter()
{
    Finish();
}

// A null printer is stored too; every printing call then does nothing.
bool CReportWriter::SetPrinter(CPrinter* printer)
{
    m_pPrinter = printer;
    if (!m_pPrinter)
        return false;
    m_pPrinter->Open();
    return m_pPrinter->IsOpen();
}

void CReportWriter::AddColumn(const CStringX& title, int width, int lineWidth, uint32_t format, bool fixed)
{
    auto column = std::make_unique<CColumnData>();
    column->m_strTitle = title;
    column->m_nWidth = width;
    column->m_nLineWidth = lineWidth;
    column->m_nFormat = format;
    column->m_bFixed = fixed;
    m_Columns.push_back(std::move(column));
    // The grid pen is the widest line of any column, and every grid line is drawn with it.
    m_nGridWidth = std::max(m_nGridWidth, lineWidth);
    m_bLayoutDone = false;
}

void CReportWriter::RemoveAllColumns()
{
    m_Columns.clear();
    m_bLayoutDone = false;
}

void CReportWriter::SetCell(int column, const CStringX& text, bool fit)
{
    // An out-of-range column is ignored and leaves no row pending.
    if (column < 0 || column >= GetColumnCount())
        return;
    m_Columns[static_cast<size_t>(column)]->m_strText = text;
    m_Columns[static_cast<size_t>(column)]->m_bFit = fit;
    // A pending row is printed by Finish if PrintRow is not called for it.
    m_bRowPending = true;
}

int CReportWriter::GetCharsWidth(int count)
{
    if (!m_pPrinter)
        return 0;
    // With no device yet, the information context gives one to measure with.
    if (!m_pPrinter->GetDevice())
        m_pPrinter->CreateInfoContext();
    QPaintDevice* device = m_pPrinter->GetDevice();
    if (!device)
        return 0;
    const QFontMetricsF metrics(m_pPrinter->GetReportFont(), device);
    // A count of 4 measures "mmmm", and the fraction is dropped.
    return static_cast<int>(metrics.horizontalAdvance(QString(count, 'm')));
}

CReportWriter::Metrics CReportWriter::GetMetrics() const
{
    Metrics m;
    const CPrinter& printer = *m_pPrinter;
    const double hx = printer.GetHorizontalResolution();
    const double hy = printer.GetVerticalResolution();
    m.lm = static_cast<int>(std::floor(printer.m_leftMargin * hx));
    m.rm = static_cast<int>(std::floor(printer.m_rightMargin * hx));
    m.tm = static_cast<int>(std::floor(printer.m_topMargin * hy));
    m.bm = static_cast<int>(std::floor(printer.m_bottomMargin * hy));
    m.ox = printer.GetHorizontalOffset();
    m.oy = printer.GetVerticalOffset();
    m.pw = printer.GetPrintableWidth();
    m.ph = printer.GetPrintableHeight();
    // Edges relative to the printable origin, which sits ox in from the paper. With ox 100, pw
    // 4800 and lm and rm 300, x0 is 200 and x1 is 4600.
    m.x0 = m.lm - m.ox;
    m.x1 = m.pw + m.ox - m.rm;
    // The font height scaled by the vertical resolution and 254/72: a height of 10 with hy 1 gives
    // floor(35.28) = 35.
    m.fh = static_cast<int>(std::floor(printer.m_fontHeight * hy * 254 / 72));
    return m;
}

double CReportWriter::TabWidth(QPainter& painter, const QFont& font) const
{
    // One tab stop is m_nTabLength average character widths of that font.
    return m_nTabLength * QFontMetricsF(font, painter.device()).averageCharWidth();
}

void CReportWriter::Layout()
{
    if (!m_pPrinter)
        return;
    const Metrics m = GetMetrics();
    int fixedWidth = 0;
    int64_t weights = 0;
    int remainder = -1;
    m_nTotalGridWidth = 0;
    // Walking from the right, the first lined column counts its line twice, for the outer border;
    // the highest-index weighted column becomes the one that takes whatever the others leave.
    for (int i = GetColumnCount() - 1; i >= 0; --i) {
        const CColumnData& column = GetColumn(i);
        m_nTotalGridWidth += column.m_nLineWidth * (m_nTotalGridWidth == 0 ? 2 : 1);
        if (column.m_bFixed) {
            fixedWidth += column.m_nWidth;
        } else {
            weights += column.m_nWidth;
            if (remainder < 0)
                remainder = i;
        }
    }
    // This is x1 - x0 less the fixed columns; grid line widths are not taken out of it.
    const int free = m.pw + 2 * m.ox - m.lm - m.rm - fixedWidth;
    int x = m.x0;
    int given = 0;
    // With free 1000 and three columns of weight 1, the last being the remainder: floor(333.3 + 1)
    // = 334, then 334, then 1000 - 668 = 332.
    for (int i = 0; i < GetColumnCount(); ++i) {
        CColumnData& column = *m_Columns[static_cast<size_t>(i)];
        int width = 0;
        if (column.m_bFixed) {
            width = column.m_nWidth;
        } else if (i == remainder) {
            width = free - given;
        } else {
            // With no weights at all the weighted columns get a pixel and the last the rest.
            width = weights > 0 ? static_cast<int>(std::floor(column.m_nWidth * static_cast<double>(free) / weights + 1))
                                : 1;
            given += width;
        }
        // A column's grid line lies just left of its cell, so the cell starts lineWidth pixels
        // after x and ends one pixel before the next column's line.
        column.m_Rect.setLeft(x + column.m_nLineWidth);
        x += column.m_nLineWidth + width;
        column.m_Rect.setRight(x - 1);
    }
    m_bLayoutDone = true;
}

int CReportWriter::GetRowHeight(bool titles, const QFont& font)
{
    QPainter& painter = *m_pPrinter;
    int height = 0;
    for (int i = GetColumnCount() - 1; i >= 0; --i) {
        CColumnData& column = *m_Columns[static_cast<size_t>(i)];
        column.m_Rect.moveTop(m_nCurrentY);
        QString text = ToQ(titles ? column.m_strTitle : column.m_strText);
        // An empty cell is one line high.
        if (!titles && text.isEmpty())
            text = "T";
        // A fit cell is measured with format 0, without wrapping, since it is drawn on one line.
        const uint32_t format = (!titles && column.m_bFit) ? 0 : column.m_nFormat;
        height = std::max(height, LayOutCellText(painter, font, text, column.m_Rect, format,
                                                 TabWidth(painter, font), false));
    }
    return height;
}

void CReportWriter::PrintHeader()
{
    const Metrics m = GetMetrics();
    // Each header begins a page, so pages are counted here; y returns to the top margin.
    ++m_nPageNumber;
    m_nCurrentY = m.tm - m.oy;
    QFont bold = m_pPrinter->GetReportFont();
    bold.setWeight(QFont::Bold);
    const int height = GetRowHeight(true, bold);
    // Titles under three pixels tall print nothing, with no underline and no gap, and the table
    // starts at the top margin.
    if (height > 2) {
        QPainter& painter = *m_pPrinter;
        for (auto& column : m_Columns) {
            QRect cell = column->m_Rect;
            cell.setTop(m_nCurrentY);
            cell.setHeight(height);
            LayOutCellText(painter, bold, ToQ(column->m_strTitle), cell, column->m_nFormat, TabWidth(painter, bold),
                           true);
        }
        painter.save();
        // Width 0 is Qt's cosmetic pen, one device pixel wide.
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLine(m.x0, m_nCurrentY + height, m.x1, m_nCurrentY + height);
        painter.restore();
        m_nCurrentY += height + 2;
    }
    m_nTableTop = m_nCurrentY;
}

int CReportWriter::FooterTop() const
{
    const Metrics m = GetMetrics();
    // The footer starts fh above the bottom margin; a second fh keeps a gap above it.
    return m.ph + m.oy - m.bm - 2 * m.fh;
}

void CReportWriter::DrawHorizontalLine()
{
    if (m_nGridWidth == 0)
        return;
    QPainter& painter = *m_pPrinter;
    painter.save();
    // Flat caps keep the line from reaching past its end points.
    painter.setPen(QPen(Qt::black, m_nGridWidth, Qt::SolidLine, Qt::FlatCap));
    const int count = GetColumnCount();
    // One segment per run of adjacent lined columns, from the first cell's left to the next
    // unlined cell's left or past the last cell. Line widths 1,1,0,1 give two segments: columns
    // 0–1 and column 3.
    for (int i = 0; i < count;) {
        if (GetColumn(i).m_nLineWidth == 0) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < count && GetColumn(i).m_nLineWidth != 0)
            ++i;
        const int end = i < count ? GetColumn(i).m_Rect.left() : GetColumn(count - 1).m_Rect.right() + 1;
        painter.drawLine(GetColumn(first).m_Rect.left(), m_nCurrentY, end, m_nCurrentY);
    }
    painter.restore();
    m_nCurrentY += m_nGridWidth;
}

void CReportWriter::DrawVerticalLines()
{
    if (m_nGridWidth == 0 || m_Columns.empty())
        return;
    QPainter& painter = *m_pPrinter;
    painter.save();
    painter.setPen(QPen(Qt::black, m_nGridWidth, Qt::SolidLine, Qt::FlatCap));
    const int bottom = m_nCurrentY + m_nGridWidth;
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i) {
        const bool lined = GetColumn(i).m_nLineWidth != 0;
        const bool nextLined = i + 1 < count && GetColumn(i + 1).m_nLineWidth != 0;
        // A line follows column i when that column or the next has one, so a lined cell is closed
        // on both sides.
        if (lined || nextLined) {
            const int x = GetColumn(i).m_Rect.right() + 1;
            painter.drawLine(x, m_nTableTop, x, bottom);
        }
    }
    // The table's left border, one grid width left of the first cell.
    if (GetColumn(0).m_nLineWidth != 0) {
        const int x = GetColumn(0).m_Rect.left() - m_nGridWidth;
        painter.drawLine(x, m_nTableTop, x, bottom);
    }
    painter.restore();
}

void CReportWriter::PrintFooter()
{
    DrawHorizontalLine();
    DrawVerticalLines();
    const Metrics m = GetMetrics();
    // A band one font height tall ending at the bottom margin, shared by the title, page number
    // and date, aligned left, centre and right.
    const QRect footer(QPoint(m.x0, m.ph + m.oy - m.bm - m.fh), QPoint(m.x1 - 1, m.ph + m.oy - m.bm - 1));
    m_nCurrentY = footer.top();
    QPainter& painter = *m_pPrinter;
    const QFont& font = m_pPrinter->GetReportFont();
    // The date and time when the footer prints, in the system locale's short format.
    const QString now = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    LayOutCellText(painter, font, ToQ(m_strTitle), footer, kDtSingleLine, 0, true);
    LayOutCellText(painter, font, QString::number(m_nPageNumber), footer, kDtSingleLine | kDtCenter, 0, true);
    LayOutCellText(painter, font, now, footer, kDtSingleLine | kDtRight, 0, true);
}

void CReportWriter::NewPage()
{
    PrintFooter();
    m_pPrinter->NewPage();
    PrintHeader();
}

void CReportWriter::DrawCell(CColumnData& column, int height, const QFont& font)
{
    QPainter& painter = *m_pPrinter;
    const double tabWidth = TabWidth(painter, font);
    QRect cell = column.m_Rect;
    cell.setTop(m_nCurrentY);
    cell.setHeight(height);
    QString text = ToQ(column.m_strText);
    if (column.m_bFit) {
        // Repeated while it does not fill the column and repeating still widens
        // it, then cut back to what fits.
        double width = TabbedTextWidth(painter, font, text, tabWidth);
        while (width < cell.width()) {
            const QString longer = text + text;
            const double longerWidth = TabbedTextWidth(painter, font, longer, tabWidth);
            if (longerWidth <= width)
                break;
            text = longer;
            width = longerWidth;
        }
        while (!text.isEmpty() && TabbedTextWidth(painter, font, text, tabWidth) > cell.width())
            text.chop(1);
        // Fit text is always one line aligned left, whatever the column's format.
        LayOutCellText(painter, font, text, cell, kDtSingleLine, tabWidth, true);
    } else {
        LayOutCellText(painter, font, text, cell, column.m_nFormat, tabWidth, true);
    }
    // The cell is used up, so the next row starts empty.
    column.m_strText = CStringX();
    column.m_bFit = false;
}

void CReportWriter::PrintRow(bool shade)
{
    if (!m_pPrinter || !m_pPrinter->IsOpen() || m_bFinished)
        return;
    if (!m_pPrinter->IsDocumentStarted()) {
        // No PDF chosen (the aborted flag) or a job that did not start: nothing prints.
        if (m_bNoDocument || !m_pPrinter->StartDocument(m_strTitle) || m_pPrinter->IsAborted()) {
            // Remembered so later rows do not try to start the job again.
            m_bNoDocument = true;
            m_bRowPending = false;
            return;
        }
        // Columns are laid out only when the document starts.
        Layout();
        PrintHeader();
    }
    const QFont& font = m_pPrinter->GetReportFont();
    int height = GetRowHeight(false, font);
    // The grid line and the row must end above FooterTop; if not, the page is closed and the row
    // is measured again at the new page's y.
    if (m_nGridWidth + m_nCurrentY + height >= FooterTop()) {
        NewPage();
        height = GetRowHeight(false, font);
    }
    DrawHorizontalLine();
    // Only the cell rectangles are shaded, after the grid line and before the text, so the lines
    // between cells stay unshaded.
    if (shade)
        for (auto& column : m_Columns)
            m_pPrinter->fillRect(QRect(column->m_Rect.left(), m_nCurrentY, column->m_Rect.width(), height),
                                 QColor::fromRgb(kShade));
    for (int i = GetColumnCount() - 1; i >= 0; --i) {
        CColumnData& column = *m_Columns[static_cast<size_t>(i)];
        // An empty cell is skipped, but its fit flag is cleared as drawing would.
        if (column.m_strText.IsEmpty()) {
            column.m_bFit = false;
            continue;
        }
        DrawCell(column, height, font);
    }
    m_nCurrentY += height;
    m_bRowPending = false;
}

void CReportWriter::Finish()
{
    // The flag is set first, so the destructor's call after an explicit Finish does nothing.
    if (m_bFinished)
        return;
    m_bFinished = true;
    if (!m_pPrinter || !m_pPrinter->IsOpen())
        return;
    if (m_bRowPending) {
        // Cleared for this one call, because PrintRow refuses to print once finished.
        m_bFinished = false;
        PrintRow(false);
        m_bFinished = true;
    }
    if (!m_pPrinter->IsDocumentStarted()) {
        // A report without rows, or without a PDF to go to: nothing was printed.
        m_pPrinter->Close();
        return;
    }
    // The last page's grid and footer, then the job is handed over; the printer is closed whether
    // or not it was sent.
    PrintFooter();
    const bool sent = m_pPrinter->EndDocument();
    m_pPrinter->Close();
    if (!sent)
        ReportJobNotSent(*m_pPrinter);
}
