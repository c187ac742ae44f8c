/*
 * Finds the receiver table in the program folder and loads it under its root name. Lists the Name
 * of each row of its GarminProtocols collection, sorted.
 */
#include "gps/ReceiverTable.h"

#include "foundation/Utilities.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"

#include <algorithm>

namespace tarnwick {

bool LoadReceiverTable(CXmlObjectDocument& table)
{
    const CStringX path = GetProgramFolder() + "/GPSProtocols.xml";
    if (!FileExists(path))
        return false;
    table.SetRootName("GPSProtocols");
    return table.LoadFromFile(path);
}

std::optional<std::vector<std::string>> ReadReceiverNames()
{
    CXmlObjectDocument table;
    if (!LoadReceiverTable(table))
        return std::nullopt;
    std::vector<std::string> names;
    // A table that loads but has no GarminProtocols collection gives an empty list. Only a table
    // that cannot be loaded gives nothing.
    if (const CXmlObjectCollection* receivers = table.FindCollection("GarminProtocols"))
        for (int row = 0; row < receivers->GetCount(); ++row)
            names.push_back(receivers->GetAt(row)->GetString("Name"));
    std::stable_sort(names.begin(), names.end());
    return names;
}

} // namespace tarnwick
