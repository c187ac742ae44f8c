// CQuillonDeviceFileParser: reads "Quillon.xml", the description the
// companion device keeps in its "Quillon" folder, into a unit description:
// its description and version, the folder that receives files, the folders
// whose files are imported, and the maps folder.
#pragma once

#include "foundation/IgnoringParserNotify.h"
#include "foundation/ProcessItemStack.h"
#include "foundation/StringX.h"
#include "foundation/XmlParser.h"

class CGPS;

class CQuillonDeviceFileParser : public tarnwick::IgnoringParserNotify {
public:
    // What an open element is to the reader.
    enum State : int {
        stSkipped,
        stDocument,
        stDescription,
        stVersion,
        stUserData,
        stInputToDevice,
        stInputPath,
        stOutputFromDevice,
        stOutputPath,
        stMaps,
        stMapsPath,
    };

    explicit CQuillonDeviceFileParser(CGPS* target);
    ~CQuillonDeviceFileParser() override;
    CQuillonDeviceFileParser(const CQuillonDeviceFileParser&) = delete;
    CQuillonDeviceFileParser& operator=(const CQuillonDeviceFileParser&) = delete;

    // Reads the length bytes of text; true when the parser recorded no error
    // (no text at all is one). An XML error leaves through the parser's
    // CUserException after its message.
    bool Parse(const char* text, size_t length);

    void StartElement(const char* name) override;
    void EndElement(const char* name) override;
    void Characters(const char* text) override;
    // Text of elements declared to hold elements only: text all the same.
    void Whitespace(const char* text) override { Characters(text); }

private:
    CXmlParser m_Parser;
    CProcessItemStack m_Stack;
    bool m_bInRoot = false;
    CGPS* m_pGPS;
    CStringX m_OutputPath;
    CStringX m_InputPath;
    CStringX m_MapsPath;
};
