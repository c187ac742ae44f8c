#include "gps/text/CsvQuoteState.h"

namespace tarnwick {

void CsvQuoteState::Feed(std::string_view text)
{
    for (const char ch : text) {
        switch (m_state) {
        case State::FieldStart:
            m_state = ch == '"' ? State::Quoted : ch == ',' ? State::FieldStart : State::Plain;
            break;
        case State::Plain:
            if (ch == ',')
                m_state = State::FieldStart;
            break;
        case State::Quoted:
            if (ch == '"')
                m_state = State::QuoteInQuoted;
            break;
        case State::QuoteInQuoted:
            // After the closing quote the field's text is dropped up to the comma.
            m_state = ch == '"' ? State::Quoted : ch == ',' ? State::FieldStart : State::Plain;
            break;
        }
    }
}

} // namespace tarnwick
