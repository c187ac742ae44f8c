// CGarminDeviceFileParser: reads "GarminDevice.xml", the description a Garmin
// unit keeps in its "Garmin" folder (Garmin's published device schema), into
// a unit description: the model's software version and description, the
// product id, and the folders of the mass-storage data types the program
// exchanges (GPS data, fitness history, FIT activities).
#pragma once

#include "foundation/IgnoringParserNotify.h"
#include "foundation/ProcessItemStack.h"
#include "foundation/StringX.h"
#include "foundation/XmlParser.h"

class CGPS;

class CGarminDeviceFileParser : public tarnwick::IgnoringParserNotify {
public:
    // What an open element is to the reader.
    enum State : int {
        stSkipped,
        stDocument,
        stModel,
        stSoftwareVersion,
        stDescription,
        stId,
        stMassStorageMode,
        stDataType,
        stDataTypeName,
        stFile,
        stLocation,
        stPath,
        stTransferDirection,
    };

    explicit CGarminDeviceFileParser(CGPS* target);
    ~CGarminDeviceFileParser() override;
    CGarminDeviceFileParser(const CGarminDeviceFileParser&) = delete;
    CGarminDeviceFileParser& operator=(const CGarminDeviceFileParser&) = delete;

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
    State ChildState(State parent, const char* name) const;
    void TakeTransferDirection(const CStringX& direction);

    CXmlParser m_Parser;
    CProcessItemStack m_Stack;
    bool m_bInRoot = false;
    bool m_bDataTypeAccepted = false;
    CStringX m_DataTypeName;
    CGPS* m_pGPS;
    CStringX m_Path;
};
