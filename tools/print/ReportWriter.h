// CReportWriter: prints a table of text rows on a printer, page after page:
// a bold header row on every page, rows as tall as their tallest cell,
// optional grid lines and shading, and a footer with the title, the page
// number and the date. The document starts with the first row and ends with
// Finish or the writer's end.
#pragma once

#include "foundation/StringX.h"

#include <QFont>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class CPrinter;
class QPainter;

namespace tarnwick {

// The cell formats of a column, as DrawText's flags.
inline constexpr uint32_t kDtCenter = 0x1;
inline constexpr uint32_t kDtRight = 0x2;
inline constexpr uint32_t kDtWordBreak = 0x10;
inline constexpr uint32_t kDtSingleLine = 0x20;
inline constexpr uint32_t kDtExpandTabs = 0x40;
inline constexpr uint32_t kDtEditControl = 0x2000;

// Lays the text out in the rectangle's width in the format (alignment, word
// breaks, over-long words broken when kDtEditControl is given, tab stops
// every tabWidth pixels) and draws it from the rectangle's top when asked;
// the height it takes either way, so what is measured is what is drawn.
int LayOutCellText(QPainter& painter, const QFont& font, const QString& text, const QRect& rect, uint32_t format,
                   double tabWidth, bool draw);
// The width of the text on one line with tab stops every tabWidth pixels.
double TabbedTextWidth(QPainter& painter, const QFont& font, const QString& text, double tabWidth);

} // namespace tarnwick

class CColumnData {
public:
    CStringX m_strTitle;
    bool m_bFit = false;
    int m_nWidth = 0;     // weight, or device pixels for a fixed column
    int m_nLineWidth = 0; // grid line width, 0 for none
    CStringX m_strText;   // the pending cell
    QRect m_Rect;
    uint32_t m_nFormat = 0;
    bool m_bFixed = false;
};

class CReportWriter {
public:
    CReportWriter();
    virtual ~CReportWriter();
    CReportWriter(const CReportWriter&) = delete;
    CReportWriter& operator=(const CReportWriter&) = delete;

    // Attaches the printer and opens it; false when it does not open, and nothing prints then.
    bool SetPrinter(CPrinter* printer);
    void SetTitle(const CStringX& title) { m_strTitle = title; }
    void SetTabLength(int length) { m_nTabLength = length; }

    void AddColumn(const CStringX& title, int width, int lineWidth, uint32_t format, bool fixed = false);
    void RemoveAllColumns();
    // The pending cell of a column; a fit cell fills its column with repeats of its text.
    void SetCell(int column, const CStringX& text, bool fit = false);
    void PrintRow(bool shade);
    // The width of n letters "m" in the report font.
    int GetCharsWidth(int count);

    // Ends the document: a pending row, the last footer, the job handed to
    // the printer (a refusal is reported), the printer closed. Runs once.
    void Finish();

    int GetPageNumber() const { return m_nPageNumber; }
    int GetColumnCount() const { return static_cast<int>(m_Columns.size()); }
    const CColumnData& GetColumn(int index) const { return *m_Columns[static_cast<size_t>(index)]; }
    int GetTableTop() const { return m_nTableTop; }
    // Lays the columns out now (the first row does it otherwise).
    void Layout();

private:
    struct Metrics {
        int lm = 0, rm = 0, tm = 0, bm = 0;
        int ox = 0, oy = 0, pw = 0, ph = 0;
        int x0 = 0, x1 = 0;
        int fh = 0;
    };
    Metrics GetMetrics() const;
    double TabWidth(QPainter& painter, const QFont& font) const;
    // The tallest of the cells (the titles for the header) at the current y.
    int GetRowHeight(bool titles, const QFont& font);
    void PrintHeader();
    void PrintFooter();
    void NewPage();
    void DrawHorizontalLine();
    void DrawVerticalLines();
    void DrawCell(CColumnData& column, int height, const QFont& font);
    int FooterTop() const;

    int m_nTabLength = 2;
    int m_nPageNumber = 0;
    bool m_bRowPending = false;
    int m_nTableTop = 0;
    int m_nTotalGridWidth = 0;
    int m_nGridWidth = 0;
    bool m_bLayoutDone = false;
    CStringX m_strTitle;
    int m_nCurrentY = 0x7FFFFFFF;
    std::vector<std::unique_ptr<CColumnData>> m_Columns;
    CPrinter* m_pPrinter = nullptr;
    bool m_bFinished = false;
    // The document could not start, or no file was chosen for it: the report prints nothing.
    bool m_bNoDocument = false;
};
