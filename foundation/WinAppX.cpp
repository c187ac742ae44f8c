#include "foundation/WinAppX.h"

#include "platform/SettingsStore.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<CWinAppX*> g_app {nullptr};
}

CWinAppX::CWinAppX()
{
    CWinAppX* none = nullptr;
    g_app.compare_exchange_strong(none, this);
}

CWinAppX::~CWinAppX()
{
    CWinAppX* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CWinAppX* CWinAppX::GetApp()
{
    return g_app.load();
}

void CWinAppX::LoadAppState(std::string_view valueName)
{
    CByteStream stream;
    ReadSettingsBlob(valueName, stream);
    m_appStateData.Load(stream);
}

void CWinAppX::SaveAppState(std::string_view valueName)
{
    CByteStream stream;
    m_appStateData.Save(stream);
    WriteSettingsBlob(valueName, stream);
}

void CWinAppX::ReadSettingsBlob(std::string_view valueName, CByteStream& stream)
{
    stream.Clear();
    std::vector<uint8_t> bytes = tarnwick::ReadSettingsBytes(valueName);
    if (!bytes.empty() && bytes.size() <= static_cast<size_t>(INT32_MAX))
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

void CWinAppX::WriteSettingsBlob(std::string_view valueName, const CByteStream& stream)
{
    tarnwick::WriteSettingsBytes(valueName, stream.GetData(), static_cast<size_t>(stream.GetSize()));
}

int CWinAppX::ExitInstance()
{
    return 0;
}
