// CFileMapper: a whole file mapped read-only into memory and read in place as
// an IStreamReader, with a line reader for text files.
#pragma once

#include "foundation/StreamReader.h"

#include <string>

class CFileMapper : public IStreamReader {
public:
    // Whether a file that exists but cannot be mapped (empty, too large, no
    // regular file) is said in a box: a caller that reports the failure
    // itself, with its own words, keeps the mapper quiet.
    enum class Unreadable { Report, Quiet };

    explicit CFileMapper(const std::string& path, Unreadable unreadable = Unreadable::Report);
    ~CFileMapper() override;
    CFileMapper(const CFileMapper&) = delete;
    CFileMapper& operator=(const CFileMapper&) = delete;

    CStringX ReadString() override;
    CStringX ReadCString() override;
    int32_t ReadInt32() override;
    uint16_t ReadInt16() override;
    double ReadDouble() override;
    uint8_t ReadByte() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t GetPosition() const override { return m_position; }
    int32_t GetSize() const override { return m_size; }
    const uint8_t* GetCurrentPointer() const override;
    int32_t Skip(int32_t count) override;

    // The next line: ends at CR (with a following LF), or at NUL; in a file
    // without any CR, at LF. Empty at the end of the file.
    CStringX ReadLine();
    // The next line of a file whose lines may end in any way, as in
    // comma-separated text: at CR LF, LF, a lone CR or NUL, wherever each
    // occurs. Empty at the end of the file.
    CStringX ReadLineAtAnyEnd();

    bool IsOpen() const { return m_view != nullptr; }
    // A regular file of no bytes: it maps to nothing, though nothing is wrong with it.
    static bool IsEmptyFile(const std::string& path);
    const CStringX& GetPath() const { return m_path; }

private:
    template <typename T> T ReadValue();
    CStringX ReadLineEndingAt(bool atCr, bool atLf);

    CStringX m_path;
    int m_fd = -1;
    const uint8_t* m_view = nullptr;
    int32_t m_size = 0;
    int32_t m_position = 0;
    bool m_lfLineEnds = false;
};
