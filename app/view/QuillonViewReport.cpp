// The feature report: one row per user feature in report print order, on
// the report printer, through the report writer.
#include "app/view/QuillonView.h"

#include "app/view/FeatureReportRows.h"
#include "app/view/PrintingScope.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "tools/print/ReportWriter.h"

#include <ctime>
#include <string>

using namespace tarnwick;

namespace {

constexpr const char* kNoReportPrinterMessage =
    "Could not print report - possibly due to incorrect or missing printer setup\n"
    "Use 'File/Report printer setup' to set up report printer";
constexpr uint32_t kCellFormat = kDtWordBreak | kDtExpandTabs | kDtEditControl;

struct ReportColumn {
    const char* title;
    int weight;
    uint32_t format;
};
constexpr ReportColumn kColumns[kReportColumns] = {{"Name (Short name)", 250, kCellFormat},
                                                          {"Group 1", 100, kCellFormat},
                                                          {"Position", 200, kCellFormat},
                                                          {"Length", 80, kCellFormat | kDtRight},
                                                          {"  Description", 800, kCellFormat}};

CStringX ReportTitle()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%d/%m/%y", &local);
    return CStringX((std::string("Tarnwick user feature report ") + date).c_str());
}

} // namespace

void CQuillonView::PrintFeatureReport(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    collection->Sort(CompareReportRows);
    // A report of many thousand pages runs for minutes: the windows repaint
    // and other programs (a new start) are answered at each page, while the
    // user's clicks wait for its end.
    PrintingScope printing(*this, m_ReportPrinter);
    CReportWriter writer;
    writer.SetTitle(ReportTitle());
    writer.SetTabLength(8);
    if (!writer.SetPrinter(&m_ReportPrinter)) {
        ShowMessageBox(kNoReportPrinterMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    for (const ReportColumn& column : kColumns)
        writer.AddColumn(column.title, column.weight, 1, column.format);
    int page = 0;
    for (int i = 0; i < collection->GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(collection->GetAt(i));
        if (!feature)
            continue;
        const std::array<CStringX, kReportColumns> cells = ReportCellTexts(*feature, m_Options);
        for (int column = 0; column < kReportColumns; ++column)
            writer.SetCell(column, cells[static_cast<size_t>(column)]);
        writer.PrintRow(false);
        // No file chosen (the program may be closing meanwhile) or no document: nothing more prints.
        if (!m_ReportPrinter.IsDocumentStarted())
            break;
        if (writer.GetPageNumber() != page) {
            page = writer.GetPageNumber();
            PumpMessagesButInput();
        }
    }
    writer.Finish();
}
