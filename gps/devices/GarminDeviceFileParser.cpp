/*
 * Reads a Garmin device description as an XML handler and stores what it finds on the CGPS target.
 * Parse resets the state and runs the parser, which calls StartElement, Characters and EndElement.
 * A stack of states tracks where each element sits. Each child's state comes from the transition
 * table, and unlisted elements are skipped along with everything below them. Character data in a
 * known state sets the software version, description or product id. It can also collect the data
 * type name and path, which TakeTransferDirection then turns into the unit's folders.
 */
#include "gps/devices/GarminDeviceFileParser.h"

#include "gps/GPS.h"
#include "gps/ElementTransition.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

using GarminParser = CGarminDeviceFileParser;

// What each element opens inside the one that holds it; anything else is
// skipped with all it holds.
constexpr tarnwick::ElementTransition kGarminTransitions[] = {
    {GarminParser::stDocument, "Model", GarminParser::stModel},
    {GarminParser::stDocument, "Id", GarminParser::stId},
    {GarminParser::stDocument, "MassStorageMode", GarminParser::stMassStorageMode},
    {GarminParser::stModel, "SoftwareVersion", GarminParser::stSoftwareVersion},
    {GarminParser::stModel, "Description", GarminParser::stDescription},
    {GarminParser::stMassStorageMode, "DataType", GarminParser::stDataType},
    {GarminParser::stDataType, "Name", GarminParser::stDataTypeName},
    {GarminParser::stDataType, "File", GarminParser::stFile},
    {GarminParser::stFile, "Location", GarminParser::stLocation},
    {GarminParser::stFile, "TransferDirection", GarminParser::stTransferDirection},
    {GarminParser::stLocation, "Path", GarminParser::stPath},
};

// Data type names are matched without regard to case. A File is read only under a DataType whose
// name is one of these.
constexpr const char* kAcceptedDataTypes[] = {"GPSData", "UserDataSync", "FitnessHistory", "FIT_TYPE_4"};

// The product id: a decimal number (blanks around it allowed) that fits 64
// bits; anything else is no id.
int64_t ParseProductId(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow past 64 bits, text after the digits, or empty text all give 0. For example, "
    // +006996 " reads as 6996 and "12a" as 0.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

} // namespace

CGarminDeviceFileParser::CGarminDeviceFileParser(CGPS* target) : m_pGPS(target) {}

CGarminDeviceFileParser::~CGarminDeviceFileParser() = default;

bool CGarminDeviceFileParser::Parse(const char* text, size_t length)
{
    m_DataTypeName.Empty();
    m_Path.Empty();
    // Resetting first lets one parser read several files. The first element seen is taken as the
    // root, whatever its name.
    m_bInRoot = false;
    m_bDataTypeAccepted = false;
    m_Stack.clear();
    m_Parser.SetHandler(this);
    return m_Parser.ParseBuffer(text, length);
}

CGarminDeviceFileParser::State CGarminDeviceFileParser::ChildState(State parent, const char* name) const
{
    // A file is read only inside a data type that was accepted before it.
    if (parent == stDataType && std::strcmp(name, "File") == 0 && !m_bDataTypeAccepted)
        return stSkipped;
    return static_cast<State>(tarnwick::FindTransition(kGarminTransitions, parent, name).value_or(stSkipped));
}

void CGarminDeviceFileParser::StartElement(const char* name)
{
    if (!m_bInRoot) {
        m_bInRoot = true;
        m_Stack.Push(nullptr, stDocument);
        return;
    }
    const State state = ChildState(static_cast<State>(m_Stack.TopKind()), name);
    // Each new DataType starts unaccepted, so a name accepted in an earlier DataType does not
    // admit this one's files.
    if (state == stDataType)
        m_bDataTypeAccepted = false;
    m_Stack.Push(nullptr, state);
}

void CGarminDeviceFileParser::EndElement(const char*)
{
    m_Stack.Pop();
}

void CGarminDeviceFileParser::Characters(const char* text)
{
    switch (static_cast<State>(m_Stack.TopKind())) {
    case stSoftwareVersion:
        m_pGPS->SetSoftwareVersion(text);
        break;
    case stDescription:
        m_pGPS->SetDescription(text);
        break;
    case stId:
        m_pGPS->ProductId = ParseProductId(text);
        break;
    case stDataTypeName:
        for (const char* accepted : kAcceptedDataTypes) {
            // The name is kept as written, while the test ignores case.
            if (tarnwick::EqualsNoCase(text, accepted)) {
                m_DataTypeName = text;
                m_bDataTypeAccepted = true;
            }
        }
        break;
    case stPath:
        m_Path = text;
        // Forward slashes become backslashes, so "Garmin/GPX" ends up as the folder "Garmin\GPX\".
        m_Path.Replace("/", "\\");
        break;
    case stTransferDirection:
        TakeTransferDirection(text);
        break;
    default:
        break;
    }
}

void CGarminDeviceFileParser::TakeTransferDirection(const CStringX& direction)
{
    // The path must come before the direction in the File. It is cleared after each direction, so
    // a direction with no path before it gives the folder "\".
    const CStringX folder = m_Path + "\\";
    if (direction == "InputToUnit") {
        m_pGPS->SetInputToUnitPath(folder);
    } else if (direction == "OutputFromUnit") {
        // OutputFromUnit chooses by the data type name, so an output folder of UserDataSync is not
        // stored.
        if (tarnwick::EqualsNoCase(m_DataTypeName, "GPSData"))
            m_pGPS->AddOutputFromUnitPath(folder);
        else if (tarnwick::EqualsNoCase(m_DataTypeName, "FitnessHistory"))
            m_pGPS->SetFitnessHistoryPath(folder);
        else if (tarnwick::EqualsNoCase(m_DataTypeName, "FIT_TYPE_4"))
            m_pGPS->SetFitType4Path(folder);
    } else if (direction == "InputOutput") {
        m_pGPS->SetInputOutputPath(folder);
        // An InputOutput folder also serves as one of the output folders.
        m_pGPS->AddOutputFromUnitPath(folder);
    }
    m_Path.Empty();
}
