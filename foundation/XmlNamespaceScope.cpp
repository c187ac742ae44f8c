/*
 * Keeps namespace bindings as one stack. OpenElement records how many bindings exist, Declare
 * pushes the element's own, and CloseElement cuts the stack back to the recorded count. Resolve
 * searches from the newest binding down, so an inner declaration shadows an outer one until its
 * element closes.
 */
#include "foundation/XmlNamespaceScope.h"

namespace tarnwick {

void XmlNamespaceScope::CloseElement()
{
    // An end tag with no matching open is ignored rather than popping past the bottom.
    if (m_openCounts.empty())
        return;
    m_bindings.resize(m_openCounts.back());
    m_openCounts.pop_back();
}

bool XmlNamespaceScope::Declare(std::string_view attribute, std::string_view value)
{
    constexpr std::string_view kXmlns = "xmlns";
    // Only "xmlns" itself and "xmlns:" followed by a prefix bind; plain "xmlns" binds the default
    // namespace, stored under the empty prefix.
    if (attribute.substr(0, kXmlns.size()) != kXmlns)
        return false;
    std::string_view prefix = attribute.substr(kXmlns.size());
    if (!prefix.empty()) {
        if (prefix.front() != ':')
            return false; // a name such as "xmlnsfoo" is an ordinary attribute
        prefix.remove_prefix(1);
    }
    m_bindings.emplace_back(std::string(prefix), std::string(value));
    return true;
}

XmlNamespaceScope::Name XmlNamespaceScope::Resolve(std::string_view qualified) const
{
    Name name;
    const size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) {
        name.local = qualified;
    } else {
        name.prefix = qualified.substr(0, colon);
        name.local = qualified.substr(colon + 1);
    }
    // The innermost binding of the prefix holds; an empty value undeclares
    // the default namespace.
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->first == name.prefix) {
            // For example, with bindings ("a","u1") then ("a","u2"), "a:item" resolves to "u2";
            // the view points into the binding's string.
            name.uri = it->second;
            break;
        }
    return name;
}

void XmlNamespaceScope::Clear()
{
    m_bindings.clear();
    m_openCounts.clear();
}

} // namespace tarnwick
