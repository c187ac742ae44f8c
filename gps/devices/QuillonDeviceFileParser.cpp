/*
 * Reads the companion description with a stack of element states. StartElement pushes the state
 * the transition table gives a name inside its parent. Characters keeps or forwards text by the
 * top state. EndElement pops it and hands each finished folder to the CGPS target with "/"
 * appended.
 */
#include "gps/devices/QuillonDeviceFileParser.h"

#include "gps/GPS.h"
#include "gps/ElementTransition.h"

namespace {

using QuillonParser = CQuillonDeviceFileParser;

// What each element opens inside the one that holds it; anything else (the
// input folder's "Type" among them) is skipped with all it holds.
constexpr tarnwick::ElementTransition kQuillonTransitions[] = {
    {QuillonParser::stDocument, "Description", QuillonParser::stDescription},
    {QuillonParser::stDocument, "Version", QuillonParser::stVersion},
    {QuillonParser::stDocument, "UserData", QuillonParser::stUserData},
    {QuillonParser::stDocument, "Maps", QuillonParser::stMaps},
    {QuillonParser::stUserData, "InputToDevice", QuillonParser::stInputToDevice},
    {QuillonParser::stUserData, "OutputFromDevice", QuillonParser::stOutputFromDevice},
    {QuillonParser::stInputToDevice, "Path", QuillonParser::stInputPath},
    {QuillonParser::stOutputFromDevice, "Path", QuillonParser::stOutputPath},
    {QuillonParser::stMaps, "Path", QuillonParser::stMapsPath},
};

} // namespace

CQuillonDeviceFileParser::CQuillonDeviceFileParser(CGPS* target) : m_pGPS(target) {}

CQuillonDeviceFileParser::~CQuillonDeviceFileParser() = default;

bool CQuillonDeviceFileParser::Parse(const char* text, size_t length)
{
    // Cleared so one parser can read several descriptions without carrying folders or open
    // elements over.
    m_OutputPath.Empty();
    m_InputPath.Empty();
    m_MapsPath.Empty();
    m_bInRoot = false;
    m_Stack.clear();
    m_Parser.SetHandler(this);
    return m_Parser.ParseBuffer(text, length);
}

void CQuillonDeviceFileParser::StartElement(const char* name)
{
    // The outermost element becomes the document whatever its name.
    if (!m_bInRoot) {
        m_bInRoot = true;
        m_Stack.Push(nullptr, stDocument);
        return;
    }
    // Under a skipped element no transition matches, so its whole subtree stays skipped.
    m_Stack.Push(nullptr, tarnwick::FindTransition(kQuillonTransitions, m_Stack.TopKind(), name).value_or(stSkipped));
}

void CQuillonDeviceFileParser::EndElement(const char*)
{
    switch (static_cast<State>(m_Stack.Pop().kind)) {
    // The input and output folders go out when their container closes, holding the last Path text
    // read inside it; the maps folder goes out as its own Path closes.
    case stInputToDevice:
        m_pGPS->SetInputToUnitPath(m_InputPath + "/");
        break;
    case stOutputFromDevice:
        m_pGPS->AddOutputFromUnitPath(m_OutputPath + "/");
        break;
    case stMapsPath:
        m_pGPS->SetMapsPath(m_MapsPath + "/");
        break;
    default:
        break;
    }
}

void CQuillonDeviceFileParser::Characters(const char* text)
{
    // Description and version reach the target at once; folder text waits in members until its
    // element closes.
    switch (static_cast<State>(m_Stack.TopKind())) {
    case stDescription:
        m_pGPS->SetDescription(text);
        break;
    case stVersion:
        m_pGPS->SetSoftwareVersion(text);
        break;
    case stInputPath:
        m_InputPath = text;
        break;
    case stOutputPath:
        m_OutputPath = text;
        break;
    case stMapsPath:
        m_MapsPath = text;
        break;
    default:
        break;
    }
}
