// The user's folders that the program writes to.
#pragma once

#include <string>

namespace tarnwick {

// The program's folder under the user's application-data folder
// ($XDG_DATA_HOME/DelvarnSoftware/Tarnwick); it is not created here.
std::string AppDataFolder();

// The user's documents folder.
std::string DocumentsFolder();

} // namespace tarnwick
