// The printer on QPrinter: a PDF file or a system printer, with Windows-like
// metrics (origin at the printable area, margins from the paper's edge).
#include "foundation/Printer.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WndFontMap.h"
#include "platform/Printers.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>

namespace {

std::mutex g_printersMutex;
std::set<const QPainter*> g_printers;

// Cuts UTF-8 text to at most the given bytes without splitting a character.
CStringX Truncated(const CStringX& text, int maxBytes)
{
    return CStringX(text.substr(0, tarnwick::Utf8PrefixLength(text, static_cast<size_t>(maxBytes))));
}

QPageSize PageSizeFor(const PrinterDriverSettings& driver)
{
    if (driver.pageSizeId == QPageSize::Custom && driver.paperWidth > 0 && driver.paperHeight > 0)
        return QPageSize(QSizeF(driver.paperWidth / 10.0, driver.paperHeight / 10.0), QPageSize::Millimeter);
    return QPageSize(static_cast<QPageSize::PageSizeId>(driver.pageSizeId));
}

// A private job file's name: without ".pdf", which would turn a system
// printer's device into a plain PDF writer without the printer's printable area.
constexpr const char* kJobFileName = "job.prn";

constexpr int32_t kDriverFields = 7;
constexpr int32_t kDriverBlockLength = 4 + 4 * kDriverFields; // version and fields

bool Within(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

} // namespace

PrinterDriverSettings PrinterDriverSettings::FromDevice(const QPrinter& printer)
{
    PrinterDriverSettings driver;
    QPageSize size = printer.pageLayout().pageSize();
    driver.pageSizeId = size.id();
    QSizeF millimetres = size.size(QPageSize::Millimeter);
    driver.paperWidth = static_cast<int32_t>(std::lround(millimetres.width() * 10));
    driver.paperHeight = static_cast<int32_t>(std::lround(millimetres.height() * 10));
    driver.resolution = printer.resolution();
    driver.colour = printer.colorMode() == QPrinter::Color ? 1 : 0;
    driver.duplex = printer.duplex();
    driver.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    return driver;
}

void PrinterDriverSettings::ApplyTo(const std::string& printerName, QPrinter& device) const
{
    tarnwick::SetPrinterPage(printerName, device, PageSizeFor(*this),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setResolution(resolution);
    device.setColorMode(colour ? QPrinter::Color : QPrinter::GrayScale);
    device.setDuplex(static_cast<QPrinter::DuplexMode>(duplex));
}

int PrinterDriverSettings::StartingResolution(const std::vector<int>& supported)
{
    constexpr int kWanted = 600;
    if (supported.empty() || std::find(supported.begin(), supported.end(), kWanted) != supported.end())
        return kWanted;
    int best = 0;
    for (int dpi : supported)
        if (dpi < kWanted)
            best = std::max(best, dpi);
    // Only finer ones offered: the least fine of them.
    return best > 0 ? best : *std::min_element(supported.begin(), supported.end());
}

void PrinterDriverSettings::Write(CByteStream& stream) const
{
    stream.WriteInt32(kDriverBlockLength);
    stream.WriteInt32(kVersion);
    for (int32_t field : {pageSizeId, paperWidth, paperHeight, resolution, colour, duplex, landscape})
        stream.WriteInt32(field);
}

std::optional<PrinterDriverSettings> PrinterDriverSettings::Read(CByteStream& stream)
{
    int32_t start = stream.GetPosition();
    if (stream.GetRemaining() < 4 + kDriverBlockLength)
        return std::nullopt;
    int32_t length = stream.ReadInt32();
    int32_t version = stream.ReadInt32();
    // A later version may add fields after ours; a block that claims more than
    // the stream holds, or an unknown older form, is not driver settings at all.
    if (length < kDriverBlockLength || length - 4 > stream.GetRemaining() || version < 1 || version > kVersion) {
        stream.SetPosition(start);
        return std::nullopt;
    }
    PrinterDriverSettings driver;
    for (int32_t* field : {&driver.pageSizeId, &driver.paperWidth, &driver.paperHeight, &driver.resolution,
                           &driver.colour, &driver.duplex, &driver.landscape})
        *field = stream.ReadInt32();
    constexpr int32_t kLargestPaper = 100000; // 10 m in 0.1 mm
    bool sane = Within(driver.pageSizeId, 0, QPageSize::LastPageSize) &&
                (driver.pageSizeId != QPageSize::Custom ||
                 (Within(driver.paperWidth, 1, kLargestPaper) && Within(driver.paperHeight, 1, kLargestPaper))) &&
                Within(driver.resolution, 72, 9600) && Within(driver.colour, 0, 1) &&
                Within(driver.duplex, QPrinter::DuplexNone, QPrinter::DuplexShortSide) &&
                Within(driver.landscape, 0, 1);
    if (!sane) {
        stream.SetPosition(start);
        return std::nullopt;
    }
    stream.SetPosition(start + 4 + length);
    return driver;
}

CPrinter::CPrinter()
{
    std::lock_guard lock(g_printersMutex);
    g_printers.insert(this);
}

CPrinter::~CPrinter()
{
    // A document still running is abandoned, never sent.
    if (m_documentStarted)
        AbortDocument();
    if (isActive())
        end();
    m_device.reset();
    std::lock_guard lock(g_printersMutex);
    g_printers.erase(this);
}

CPrinter* CPrinter::FromPainter(QPainter* painter)
{
    std::lock_guard lock(g_printersMutex);
    return g_printers.count(painter) ? static_cast<CPrinter*>(painter) : nullptr;
}

void CPrinter::SetPrinterName(const CStringX& name)
{
    m_printerName = Truncated(name, kMaxPrinterName);
}

void CPrinter::SetFaceName(const CStringX& name)
{
    m_faceName = Truncated(name, kMaxFaceName);
}

void CPrinter::Save(CByteStream& stream) const
{
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        block.PutUInt("LM", static_cast<uint32_t>(m_leftMargin));
        block.PutUInt("TM", static_cast<uint32_t>(m_topMargin));
        block.PutUInt("RM", static_cast<uint32_t>(m_rightMargin));
        block.PutUInt("BM", static_cast<uint32_t>(m_bottomMargin));
        block.PutString("PN", m_printerName);
        block.PutBool("LS", m_landscape);
        block.PutString("FN", m_faceName);
        block.PutUInt("FH", static_cast<uint32_t>(m_fontHeight));
        block.PutBool("IT", m_italic);
        block.PutBool("BO", m_bold);
        block.PutBool("UL", m_underline);
        block.PutUInt("CL", m_colour);
    }
    if (m_driver)
        m_driver->Write(stream);
}

void CPrinter::Load(CByteStream& stream)
{
    {
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        m_leftMargin = static_cast<int32_t>(block.GetUInt("LM"));
        m_topMargin = static_cast<int32_t>(block.GetUInt("TM"));
        m_rightMargin = static_cast<int32_t>(block.GetUInt("RM"));
        m_bottomMargin = static_cast<int32_t>(block.GetUInt("BM"));
        SetPrinterName(block.GetString("PN"));
        m_landscape = block.GetBool("LS");
        SetFaceName(block.GetString("FN"));
        m_fontHeight = static_cast<int32_t>(block.GetUInt("FH"));
        m_italic = block.GetBool("IT");
        m_bold = block.GetBool("BO");
        m_underline = block.GetBool("UL");
        m_colour = block.GetUInt("CL");
    }
    // Driver settings follow the block only when they were known at saving;
    // damaged ones are dropped and the driver of a chosen printer asked again
    // (with none chosen, the printer in use is asked as it opens).
    std::optional<PrinterDriverSettings> driver;
    if (stream.GetRemaining() > 0)
        driver = PrinterDriverSettings::Read(stream);
    if (driver)
        SetDevMode(&*driver);
    else if (!m_printerName.IsEmpty())
        LoadDevMode();
}

std::string CPrinter::PrinterInUse() const
{
    return m_printerName.IsEmpty() ? tarnwick::DefaultPrinterChoice() : std::string(m_printerName);
}

bool CPrinter::IsPdfPrinter() const
{
    return !m_outputFile.IsEmpty() || tarnwick::IsPdfPrinter(PrinterInUse());
}

// The name the device is made for: "PDF file" for a fixed output file too.
std::string CPrinter::DeviceName() const
{
    return IsPdfPrinter() ? std::string(tarnwick::kPdfPrinterName) : PrinterInUse();
}

std::unique_ptr<QPrinter> CPrinter::MakeDevice(bool withDriverSettings) const
{
    std::unique_ptr<QPrinter> device = tarnwick::MakePrinterDevice(DeviceName());
    if (!device)
        return nullptr;
    if (withDriverSettings && m_driver)
        m_driver->ApplyTo(DeviceName(), *device);
    // The painter's origin is the corner of what the printer can reach, as on
    // a printer device context; margins are applied by the callers.
    device->setFullPage(false);
    QPageLayout layout = device->pageLayout();
    device->setPageMargins(layout.minimumMargins(), layout.units());
    return device;
}

void CPrinter::SetDevMode(const PrinterDriverSettings* settings)
{
    m_driver.reset();
    m_driverFromRecord = false;
    if (!settings)
        return;
    m_driver = *settings;
    UpdateMetrics();
    m_driverFromRecord = true;
}

bool CPrinter::LoadDevMode()
{
    std::unique_ptr<QPrinter> device = MakeDevice(false);
    if (!device)
        return false;
    PrinterDriverSettings driver = PrinterDriverSettings::FromDevice(*device);
    driver.resolution = IsPdfPrinter()
                            ? tarnwick::kPdfPrinterResolution
                            : PrinterDriverSettings::StartingResolution(
                                  tarnwick::PrinterSystem().GetSupportedResolutions(DeviceName()));
    if (IsPdfPrinter())
        driver.colour = 1;
    m_driver = driver;
    UpdateMetrics();
    return true;
}

void CPrinter::UpdateMetrics()
{
    if (!m_driver)
        return;
    // A device made with the settings before would go on printing with them:
    // unless a document is running, the printer opens again with the new ones.
    if (!m_documentStarted) {
        m_device.reset();
        m_open = false;
    }
    m_driver->landscape = m_landscape ? 1 : 0;
    std::unique_ptr<QPrinter> info = MakeDevice(true);
    if (!info)
        return;
    QRect paper = info->paperRect(QPrinter::DevicePixel).toRect();
    QRect page = info->pageRect(QPrinter::DevicePixel).toRect();
    m_horizontalOffset = page.left() - paper.left();
    m_verticalOffset = page.top() - paper.top();
    m_printableWidth = paper.width() - 2 * m_horizontalOffset;
    m_printableHeight = paper.height() - 2 * m_verticalOffset;
    m_horizontalResolution = info->logicalDpiX() / 254.0;
    m_verticalResolution = info->logicalDpiY() / 254.0;
}

void CPrinter::Open()
{
    if (m_open)
        return;
    m_device.reset();
    if (!m_driverFromRecord && !LoadDevMode())
        return;
    UpdateMetrics();
    m_device = MakeDevice(true);
    m_open = m_device && m_device->isValid();
    if (!m_open)
        m_device.reset();
}

void CPrinter::Close()
{
    EndDocument();
    m_device.reset();
    m_open = false;
}

void CPrinter::CreateInfoContext()
{
    if (!m_device)
        m_device = MakeDevice(false);
}

QPaintDevice* CPrinter::GetDevice() const
{
    return m_device.get();
}

void CPrinter::BuildReportFont()
{
    // Integer arithmetic: points x dots per inch / 72 is the cell height in pixels.
    int dpi = m_device ? m_device->logicalDpiY() : static_cast<int>(std::lround(m_verticalResolution * 254));
    // In 64 bits: a damaged record's height must not overflow on the way.
    int64_t pixels = int64_t(m_fontHeight) * dpi / 72;
    m_reportFontPixelHeight = static_cast<int>(std::clamp<int64_t>(pixels, -kMaxReportFontPixels, kMaxReportFontPixels));
    QFont font;
    if (!m_faceName.IsEmpty())
        font.setFamily(QString::fromStdString(m_faceName));
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    font.setWeight(m_bold ? QFont::Bold : QFont::Normal);
    // The height is the font's cell, as a printer's logical font with a positive height gives it.
    if (m_reportFontPixelHeight > 0)
        font.setPixelSize(tarnwick::PixelSizeForCellHeight(font, m_reportFontPixelHeight));
    m_reportFont = font;
}

std::optional<std::string> CPrinter::ChooseDocumentFile(const CStringX& documentName)
{
    if (IsPdfPrinter()) {
        if (!m_outputFile.IsEmpty())
            return std::string(m_outputFile);
        return tarnwick::ChoosePdfFile(documentName);
    }
    // A folder only this user can read, removed with everything in it.
    m_jobFolder = std::make_unique<QTemporaryDir>();
    if (!m_jobFolder->isValid()) {
        m_jobFolder.reset();
        return std::string();
    }
    return m_jobFolder->filePath(kJobFileName).toStdString();
}

void CPrinter::ForgetDocumentFile(bool remove)
{
    if (remove && !m_jobFolder && !m_documentFile.empty()) {
        std::error_code error;
        std::filesystem::remove(m_documentFile, error);
    }
    m_jobFolder.reset();
    m_documentFile.clear();
}

bool CPrinter::StartDocument(const CStringX& documentName)
{
    if (!m_open || !m_device || m_documentStarted)
        return false;
    m_lastError.clear();
    std::optional<std::string> file = ChooseDocumentFile(documentName);
    if (!file) {
        // No PDF file chosen: nothing to print, and nothing to say.
        m_aborted = true;
        return true;
    }
    if (file->empty())
        return false;
    BuildReportFont();
    m_device->setDocName(QString::fromStdString(documentName));
    m_device->setOutputFileName(QString::fromStdString(*file));
    // begin() starts both the job and its first page; either failing fails the document.
    if (!begin(m_device.get())) {
        ForgetDocumentFile(false);
        return false;
    }
    m_documentFile = *file;
    m_documentStarted = true;
    m_aborted = false;
    setFont(m_reportFont);
    setPen(QColor(m_colour & 0xFF, m_colour >> 8 & 0xFF, m_colour >> 16 & 0xFF));
    return true;
}

bool CPrinter::NewPage()
{
    return m_documentStarted && m_device && m_device->newPage();
}

bool CPrinter::EndDocument()
{
    if (!m_open || !m_documentStarted)
        return true;
    m_documentStarted = false;
    end();
    if (!m_jobFolder) {
        ForgetDocumentFile(false);
        return true;
    }
    tarnwick::PrintJob job;
    job.printer = PrinterInUse();
    job.file = m_documentFile;
    job.title = m_device->docName().toStdString();
    const QPageLayout layout = m_device->pageLayout();
    job.media = layout.pageSize().key().toStdString();
    job.landscape = layout.orientation() == QPageLayout::Landscape;
    // The driver settings say how to print both sides; a device need not keep it.
    const auto duplex = m_driver ? static_cast<QPrinter::DuplexMode>(m_driver->duplex) : m_device->duplex();
    job.sides = tarnwick::SidesFor(duplex, job.landscape);
    const bool sent = tarnwick::PrinterSystem().SubmitJob(job, m_lastError);
    ForgetDocumentFile(true);
    return sent;
}

void CPrinter::AbortDocument()
{
    if (m_documentStarted) {
        m_documentStarted = false;
        end();
        ForgetDocumentFile(true);
    }
    Close();
}

bool CPrinter::SelectDefaultPrinter()
{
    const std::string name = tarnwick::PrinterSystem().GetDefaultPrinterName();
    if (name.empty())
        return false;
    SetPrinterName(CStringX(name));
    if (!LoadDevMode())
        return false;
    if (m_horizontalResolution > 0) {
        m_leftMargin = m_rightMargin = static_cast<int>(m_horizontalOffset / m_horizontalResolution);
    }
    if (m_verticalResolution > 0) {
        m_topMargin = m_bottomMargin = static_cast<int>(m_verticalOffset / m_verticalResolution);
    }
    return true;
}

namespace {
// Pixels from the paper's edge for a margin; a damaged margin stays within a sane range.
int MarginPixels(int margin, double resolution)
{
    return static_cast<int>(std::clamp(std::floor(margin * resolution), -1e8, 1e8));
}
} // namespace

QRect CPrinter::GetMarginRect() const
{
    int left = MarginPixels(m_leftMargin, m_horizontalResolution) - m_horizontalOffset;
    int right = m_printableWidth + m_horizontalOffset - MarginPixels(m_rightMargin, m_horizontalResolution);
    int top = MarginPixels(m_topMargin, m_verticalResolution) - m_verticalOffset;
    int bottom = m_printableHeight + m_verticalOffset - MarginPixels(m_bottomMargin, m_verticalResolution);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
