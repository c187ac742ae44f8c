// A limit on the size of the files this process writes, with the signal the
// limit sends ignored so that a write past it fails with EFBIG; the limit and
// the signal's handling as they were come back when the object goes.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace tarnwick::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Set() const { return m_set; }

private:
    struct rlimit m_previous {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace tarnwick::test
