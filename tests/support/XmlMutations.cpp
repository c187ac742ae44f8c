/*
 * Applies one to four random edits to a copy of the seed, each at a random position from 0 to the
 * current length: a byte overwrite, an inserted markup fragment, a short erase, a repeated range
 * or a cut-off end. All randomness comes from the caller's engine, so the same engine state and
 * seed give the same variant again.
 */
#include "support/XmlMutations.h"

#include <algorithm>
#include <iterator>

namespace tarnwick::test {
namespace {

const char* const kFragments[] = {"<",   ">",   "&",     "&#",  "&#x", ";",        "\"", "'",   "]]>",     "<!",
                                  "<![", "<?",  "?>",    "--",  "/",   "<!DOCTYPE", "(",  ")",   "|",       ",",
                                  "#",   "%",   "\0",    "\r",  "=",   "<!ENTITY ", "[",  "]",   "<!--",    "-->",
                                  "<a>", "</a>", "&amp;", "\xFF", " ",  "INCLUDE",   "<!ATTLIST a x ", "\xC4"};

} // namespace

std::string MutatedXml(const std::string& seed, std::mt19937& random)
{
    std::string text = seed;
    int edits = 1 + static_cast<int>(random() % 4);
    for (int edit = 0; edit < edits; ++edit) {
        // The position may equal the size, meaning the end: an insert there appends, while an
        // erase or cut there changes nothing.
        size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 5) {
        case 0: // flip a byte
            if (at < text.size())
                text[at] = static_cast<char>(random() % 256);
            break;
        case 1: { // insert a fragment of markup
            std::string fragment = kFragments[random() % std::size(kFragments)];
            // The entry written as a NUL inside a literal becomes an empty std::string when
            // converted, so the NUL byte is put back here.
            if (fragment.empty())
                fragment.push_back('\0');
            text.insert(at, fragment);
            break;
        }
        case 2: // delete a range
            // erase clips its count at the end of the text, so up to 15 bytes go.
            text.erase(at, random() % 16);
            break;
        case 3: { // repeat a range
            // The length is capped at what lies after the position, so substr never reads past the
            // end; at the end the repeat inserts nothing.
            size_t length = std::min<size_t>(random() % 64, text.size() - std::min(at, text.size()));
            text.insert(at, text.substr(at, length));
            break;
        }
        default: // cut the end off
            text.resize(at);
            break;
        }
    }
    return text;
}

} // namespace tarnwick::test
