#include "support/MessageBoxRecorder.h"

using namespace tarnwick;

MessageBoxRecorder::MessageBoxRecorder(MessageAnswer answer) : m_answer(answer)
{
    m_previous = SetMessageBoxHook([this](const MessageBoxRequest& request) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        return m_answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHook(m_previous);
}

std::vector<MessageBoxRequest> MessageBoxRecorder::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t MessageBoxRecorder::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void MessageBoxRecorder::SetAnswer(MessageAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answer = answer;
}
