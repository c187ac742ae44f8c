// CWinAppX: the application base class. It keeps the application-state store
// for the whole run and reads and writes the records kept in the user's
// settings between runs.
#pragma once

#include "foundation/AppStateData.h"
#include "foundation/ByteStream.h"

#include <string_view>

class CWinAppX {
public:
    CWinAppX();
    virtual ~CWinAppX();
    CWinAppX(const CWinAppX&) = delete;
    CWinAppX& operator=(const CWinAppX&) = delete;

    // The one application object of the process, or null before it exists.
    static CWinAppX* GetApp();

    // Reads the value into the store, replacing what it held.
    void LoadAppState(std::string_view valueName);
    // Writes the whole store as the value.
    void SaveAppState(std::string_view valueName);

    CAppStateData& GetAppStateData() { return m_appStateData; }
    CByteStream* GetStream(std::string_view name) { return m_appStateData.GetStream(name); }
    void SetStream(std::string_view name, const CByteStream& stream) { m_appStateData.SetStream(name, stream); }

    // The stream is emptied and then holds the value's bytes (none when the
    // value is missing, empty or not binary); its position is 0.
    static void ReadSettingsBlob(std::string_view valueName, CByteStream& stream);
    // Stores all the stream's bytes, whatever its position. Failures are not
    // reported: the record is simply not written.
    static void WriteSettingsBlob(std::string_view valueName, const CByteStream& stream);

    // Runs at the end of the application's life, after the derived class's own work.
    virtual int ExitInstance();

private:
    CAppStateData m_appStateData;
};
