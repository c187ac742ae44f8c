// Message boxes answered from a script for the view tests: each box takes
// the next answer (Yes, or OK for a plain box, once the script runs out) and
// is recorded.
#pragma once

#include "platform/MessageBox.h"

#include <deque>
#include <string>
#include <vector>

namespace featuretest {

class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::deque<tarnwick::MessageAnswer> answers = {}) : m_answers(std::move(answers))
    {
        m_previous = tarnwick::SetMessageBoxHook([this](const tarnwick::MessageBoxRequest& request) {
            m_requests.push_back(request);
            if (m_answers.empty())
                return request.buttons == tarnwick::MessageButtons::Ok ? tarnwick::MessageAnswer::Ok
                                                                       : tarnwick::MessageAnswer::Yes;
            const tarnwick::MessageAnswer answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { tarnwick::SetMessageBoxHook(m_previous); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    // One more answer at the end of the script.
    void Answer(tarnwick::MessageAnswer answer) { m_answers.push_back(answer); }
    const std::vector<tarnwick::MessageBoxRequest>& Requests() const { return m_requests; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const tarnwick::MessageBoxRequest& request : m_requests)
            texts.push_back(request.text);
        return texts;
    }

private:
    std::deque<tarnwick::MessageAnswer> m_answers;
    std::vector<tarnwick::MessageBoxRequest> m_requests;
    tarnwick::MessageBoxHook m_previous;
};

} // namespace featuretest
