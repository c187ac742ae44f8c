// CPrinter: a printer as a painter that also carries the user's page settings
// (margins in 0.1 mm, orientation, printer, report font) and the driver's
// settings, which a settings record keeps between runs. A printout on a system
// printer is written to a private file and handed to the printer's queue only
// when it ends, so an abandoned printout never prints.
#pragma once

#include "foundation/StringX.h"

#include <QFont>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CByteStream;
class QPrinter;
class QPaintDevice;
class QTemporaryDir;

// What the printer driver remembers for a printer: paper, resolution, colour,
// duplex and orientation. Kept after the parameter block of the printer's
// settings record as a small versioned block of its own.
struct PrinterDriverSettings {
    int32_t pageSizeId = 0;     // QPageSize::PageSizeId
    int32_t paperWidth = 0;     // 0.1 mm, for a custom paper
    int32_t paperHeight = 0;    // 0.1 mm, for a custom paper
    int32_t resolution = 600;   // dots per inch
    int32_t colour = 1;         // 0 greyscale, 1 colour
    int32_t duplex = 0;         // QPrinter::DuplexMode
    int32_t landscape = 0;

    bool operator==(const PrinterDriverSettings&) const = default;

    // What a device is set to.
    static PrinterDriverSettings FromDevice(const QPrinter& device);
    // Sets a device made for the named printer to these settings.
    void ApplyTo(const std::string& printerName, QPrinter& device) const;
    // Where a system printer's settings start: 600 dpi, or the finest the
    // driver offers below it when it does not offer 600 (600 when it names
    // none); a finer resolution would decode every map tile at four times the memory.
    static int StartingResolution(const std::vector<int>& supported);

    // [int32 length of what follows][int32 version][fields...]
    void Write(CByteStream& stream) const;
    // Reads a block at the stream's position; nullopt (and the position
    // unchanged) when the length, version or a value is not acceptable.
    static std::optional<PrinterDriverSettings> Read(CByteStream& stream);
    static constexpr int32_t kVersion = 1;
};

class CPrinter : public QPainter {
public:
    CPrinter();
    virtual ~CPrinter();
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;

    // The printer a painter belongs to when it is one, so drawing code can tell
    // a printout from the screen; null otherwise.
    static CPrinter* FromPainter(QPainter* painter);

    // Settings record.
    void Save(CByteStream& stream) const;
    void Load(CByteStream& stream);

    // Driver settings: SetDevMode takes them from a record (null forgets them);
    // LoadDevMode asks the system for the printer's current ones.
    void SetDevMode(const PrinterDriverSettings* settings);
    bool LoadDevMode();
    const PrinterDriverSettings* GetDevMode() const { return m_driver ? &*m_driver : nullptr; }
    bool IsDevModeFromRecord() const { return m_driverFromRecord; }
    void UpdateMetrics();

    void Open();
    void Close();
    void CreateInfoContext();
    // False when the printer is not open or the job or its first page could
    // not start. On "PDF file" the file is asked for first; when none is
    // chosen it returns true with the aborted flag set and starts nothing.
    bool StartDocument(const CStringX& documentName);
    // Ends the document and, on a system printer, hands it to the printer's
    // queue; false when the queue refused it (GetLastError says why).
    bool EndDocument();
    // Abandons the document: nothing is sent, the private job file or the
    // partly written PDF is deleted, and the printer is closed.
    void AbortDocument();
    const std::string& GetLastError() const { return m_lastError; }
    // The PDF printer ("PDF file", also when it is the one printed on without
    // a printer chosen, or a fixed output file).
    bool IsPdfPrinter() const;
    // Ends the current page and starts the next.
    bool NewPage();
    bool SelectDefaultPrinter();

    bool IsOpen() const { return m_open; }
    bool IsDocumentStarted() const { return m_documentStarted; }
    // The paint device of the open printer or of the information context; null when neither.
    QPaintDevice* GetDevice() const;

    // Set by the print progress window's Cancel, cleared by StartDocument.
    void SetAborted(bool aborted) { m_aborted = aborted; }
    bool IsAborted() const { return m_aborted; }

    // A PDF file the printout goes to without asking, whatever the printer's
    // name (empty: the named printer).
    void SetOutputFile(const CStringX& path) { m_outputFile = path; }
    const CStringX& GetOutputFile() const { return m_outputFile; }

    int m_leftMargin = 100;
    int m_rightMargin = 100;
    int m_topMargin = 100;
    int m_bottomMargin = 100;
    bool m_landscape = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_bold = false;
    int m_fontHeight = 10; // points
    uint32_t m_colour = 0; // 0x00BBGGRR

    void SetPrinterName(const CStringX& name);
    const CStringX& GetPrinterName() const { return m_printerName; }
    void SetFaceName(const CStringX& name);
    const CStringX& GetFaceName() const { return m_faceName; }

    int GetPrintableWidth() const { return m_printableWidth; }
    int GetPrintableHeight() const { return m_printableHeight; }
    int GetHorizontalOffset() const { return m_horizontalOffset; }
    int GetVerticalOffset() const { return m_verticalOffset; }
    // Device pixels per 0.1 mm.
    double GetHorizontalResolution() const { return m_horizontalResolution; }
    double GetVerticalResolution() const { return m_verticalResolution; }
    // The area inside the margins in the printer's device coordinates, whose
    // origin is the top-left corner of the printable area.
    QRect GetMarginRect() const;

    // The report font made by StartDocument, and its height in device pixels.
    const QFont& GetReportFont() const { return m_reportFont; }
    int GetReportFontPixelHeight() const { return m_reportFontPixelHeight; }

    // The tallest report font, in device pixels: taller than any page, so
    // only a damaged record's height reaches it.
    static constexpr int kMaxReportFontPixels = 32767;
    static constexpr int kMaxPrinterName = 259;
    static constexpr int kMaxFaceName = 31;

private:
    std::unique_ptr<QPrinter> MakeDevice(bool withDriverSettings) const;
    std::string DeviceName() const;
    // The printer printed on: the one chosen, or with none chosen the one the
    // setup dialog offers first.
    std::string PrinterInUse() const;
    void BuildReportFont();
    // The file the document is written to: the PDF chosen, or a private job file.
    std::optional<std::string> ChooseDocumentFile(const CStringX& documentName);
    void ForgetDocumentFile(bool remove);

    bool m_documentStarted = false;
    bool m_open = false;
    bool m_driverFromRecord = false;
    bool m_aborted = false;
    int m_printableWidth = 0;
    int m_printableHeight = 0;
    int m_horizontalOffset = 0;
    int m_verticalOffset = 0;
    double m_horizontalResolution = 0;
    double m_verticalResolution = 0;
    QFont m_reportFont;
    int m_reportFontPixelHeight = 0;
    std::optional<PrinterDriverSettings> m_driver;
    CStringX m_faceName;
    CStringX m_printerName;
    CStringX m_outputFile;
    std::unique_ptr<QPrinter> m_device;
    // The document being written, and the private folder of a system printer's job.
    std::string m_documentFile;
    std::unique_ptr<QTemporaryDir> m_jobFolder;
    std::string m_lastError;
};
