// Where a comma-separated line stands after some of its text: inside a quoted
// field or not, by the quoting rules of CStringXVector::SplitCsv.
#pragma once

#include <string_view>

namespace tarnwick {

class CsvQuoteState {
public:
    void Feed(std::string_view text);
    // A quoted field has opened and not closed yet.
    bool IsInQuotes() const { return m_state == State::Quoted; }

private:
    enum class State {
        FieldStart, // a quote here opens a quoted field
        Plain,      // quotes are ordinary characters up to the next comma
        Quoted,
        QuoteInQuoted, // a quote that closes the field, unless another follows
    };
    State m_state = State::FieldStart;
};

} // namespace tarnwick
