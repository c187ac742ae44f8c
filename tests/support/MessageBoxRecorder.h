// Records every message box shown while it lives and answers it, so that no
// test ever blocks on a dialog.
#pragma once

#include "platform/MessageBox.h"

#include <mutex>
#include <vector>

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(tarnwick::MessageAnswer answer = tarnwick::MessageAnswer::Ok);
    ~MessageBoxRecorder();

    std::vector<tarnwick::MessageBoxRequest> Requests() const;
    size_t Count() const;
    void SetAnswer(tarnwick::MessageAnswer answer);

private:
    mutable std::mutex m_mutex;
    std::vector<tarnwick::MessageBoxRequest> m_requests;
    tarnwick::MessageAnswer m_answer;
    tarnwick::MessageBoxHook m_previous;
};
