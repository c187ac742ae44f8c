// Free functions every subsystem calls: error texts, path splitting, file and
// folder tests, folder creation and scans, the program's own folder, elapsed
// ticks, UTC and local times of OLE dates, relative comparison of doubles, XML
// escaping and file-name cleaning.
#pragma once

#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "platform/MessagePump.h" // PumpMessages, for long operations on the UI thread

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

class QWidget;

// An OLE date: days since 30 December 1899 00:00, the fraction giving the
// time of day (before that day the whole part counts back while the fraction
// still counts forward), with a validity status.
struct OleDate {
    double value = 0.0;
    bool valid = true;
};

// A file found by ScanFolder: its full path and its last-write time as a
// local OLE date.
using CFileListEntry = std::pair<CStringX, double>;
using CFileList = std::vector<CFileListEntry>;

// The system's text for an error number (errno), or "Unknown error code: "
// and the number in lowercase hexadecimal.
CStringX GetErrorText(uint32_t code);

// Splits at the last "/": a last component with a dot is the name, anything
// else is a folder (folder = the whole path, name empty). A path without "/"
// is a bare name.
void SplitFilePath(const CStringX& path, CStringX& folder, CStringX& name);
// The text after the last dot of the path's last component; empty when none.
CStringX GetFileExtension(const CStringX& path);
// True for an existing file that is not a folder.
bool FileExists(const CStringX& path);
// The low 32 bits of the file's size; 0 when it cannot be read.
int GetFileSizeByName(const CStringX& path);

// Creates every missing folder of an absolute path; true when the path is a
// folder afterwards. A relative path creates nothing and gives false.
bool CreateFolderPath(const CStringX& path);
// Appends every file of the folder whose name matches the wildcard pattern
// ("*" and "?", letters matched without regard to case; "*.*" matches every
// name), with subfolders scanned first when recurse is set. Links to folders
// are not followed. Entries come in name order.
void ScanFolder(const CStringX& folder, const CStringX& pattern, bool recurse, CFileList& list);
// Adds the bare names of every entry of a folder, files and folders alike.
void ListFolderEntries(const CStringX& folder, CStringXVector& names);
// Adds the full path of every folder below a folder, deepest first, so that a
// caller may delete them in that order.
void ListSubfoldersRecursive(const CStringX& folder, CStringXVector& paths);
// True when the name matches a wildcard pattern as ScanFolder matches it.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// Trimmed, with every character but letters, digits, blanks and "_" removed,
// cut to 255 characters.
CStringX SanitiseFileName(const CStringX& text);

// The running program's full path; empty when the system does not tell.
CStringX GetProgramPath();
// The program folder: the folder holding the program's data files (tables,
// help, legends, sample maps), without a trailing "/". $TARNWICK_DATA_DIR when
// it is set; else "<folder of the program>/../share/tarnwick" when that folder
// exists (an installed program, and the build tree, which puts the program in
// bin/ and its data in share/tarnwick/); else the program's own folder.
CStringX GetProgramFolder();

// Milliseconds of a steady clock, wrapping after 49.7 days.
uint32_t GetTickCount32();
// Milliseconds since a start taken from GetTickCount32, right across a wrap.
uint32_t TicksSince(uint32_t start);

// Conversions with the time zone's own rules at that date, to whole seconds.
// An invalid or unrepresentable date gives an invalid result.
OleDate UtcToLocalTime(OleDate date);
// The date rounded to the second in strftime's numeric fields (%Y %m %d %H %M
// %S %y), taken as it is (no zone conversion); empty for an invalid date, NaN
// or one that rounds beyond the year 9999.
CStringX FormatOleDate(OleDate date, const char* format);
OleDate LocalTimeToUtc(OleDate date);
// A file time (last write) as a local OLE date.
OleDate FileTimeToLocalDate(std::filesystem::file_time_type time);

// The high (major) and low (minor) 16 bits of a program's version. Only the
// running program carries one here (the application's version); 0 for every
// other file.
uint32_t GetFileVersion(const CStringX& path);
// The old consumer Windows line, on which some folders were chosen differently: never here.
bool IsWindows9x();
// Lets the user choose a folder; the chosen folder without a trailing "/", or
// empty when the user cancels. On the UI thread only.
CStringX BrowseForFolder(QWidget* owner, const CStringX& title);
// How far the current mouse cursor's visible pixels reach right of and below
// its hot spot, in logical pixels, so that a popup can sit beside it: our own
// cursors' pictures are measured; a standard shape, which the windowing
// system draws, counts as the arrow (12 x 20). On the UI thread only.
void GetCursorExtent(int& width, int& height);

// Equal, or differing by less than a thousandth of the larger magnitude.
bool NearlyEqual(double a, double b);
// Replaces & < > ' " by their entities and drops the control characters that
// XML 1.0 forbids (below 0x20 except TAB, LF and CR), in place.
void XmlEscape(CStringX& text);

namespace tarnwick {
// The rule of GetProgramFolder for a given environment value (null or empty:
// not set) and program folder.
CStringX FindDataFolder(const char* environmentValue, const CStringX& programFolder);
// The entity that stands for a character in XML text, or null when it stands for itself.
const char* XmlEntityFor(char ch);
} // namespace tarnwick
