// National-size gazetteer tables for the search benchmarks, made once by
// scripts/make_gazetteer.py into a temporary folder (or taken from the folder
// named by TARNWICK_GAZETTEER_DIR), and the plain reference reading of them:
// every row as ordinary strings, searched with plain code.
#pragma once

#include "geodata/tables/MemoryTable.h"
#include "support/PlainTableReader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchgazetteer {

namespace fs = std::filesystem;

// Runs make_gazetteer.py into the folder unless it holds the files already.
inline fs::path MakeGazetteer(const fs::path& out, const std::vector<std::string>& options,
                              const std::vector<std::string>& files)
{
    bool complete = true;
    for (const std::string& file : files)
        complete = complete && fs::exists(out / file);
    if (complete)
        return out;
    // The source tree as the build names it: __FILE__ is relative when a
    // compiler cache rewrites paths, and would then depend on the folder run from.
    std::string script = (fs::path(TARNWICK_SOURCE_DIR) / "scripts" / "make_gazetteer.py").string();
    std::string target = out.string();
    std::vector<std::string> arguments = {"python3", script, target};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("make_gazetteer.py failed");
    return out;
}

// The default tables: 150,000 places and 250,000 roads.
inline fs::path GazetteerFolder()
{
    static const fs::path folder = [] {
        if (const char* given = std::getenv("TARNWICK_GAZETTEER_DIR"))
            return fs::path(given);
        return MakeGazetteer(fs::temp_directory_path() / "tarnwick-gazetteer-bench", {}, {"Places.dat", "Roads.dat"});
    }();
    return folder;
}

inline std::string PlacesPath()
{
    return (GazetteerFolder() / "Places.dat").string();
}

inline std::string RoadsPath()
{
    return (GazetteerFolder() / "Roads.dat").string();
}

using plaintable::PlainRow;
using plaintable::ReadPlain;

// A table file loaded once for the whole run.
inline CMemoryTable& LoadedTable(const std::string& path, const char* name, const char* display)
{
    auto* table = new CMemoryTable(name);
    if (!table->LoadFromFile(path, display))
        throw std::runtime_error("cannot load " + path);
    return *table;
}

inline CMemoryTable& Places()
{
    static CMemoryTable& table = LoadedTable(PlacesPath(), "Places", "Category,Name,East,North");
    return table;
}

inline CMemoryTable& Roads()
{
    static CMemoryTable& table = LoadedTable(RoadsPath(), "Roads", "Name,Crossroad,East,North");
    return table;
}

inline std::string Lower(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Plain word-start test: lower-case copies and a find loop.
inline bool PlainStartsWord(const std::string& text, const std::string& lowerWord)
{
    std::string lower = Lower(text);
    for (size_t p = lower.find(lowerWord); p != std::string::npos; p = lower.find(lowerWord, p + 1)) {
        if (p == 0 || std::strchr(" ,/:;", lower[p - 1]) != nullptr)
            return true;
    }
    return false;
}

// The blank-separated words of the text, in lower case.
inline std::vector<std::string> PlainWords(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t p = 0; p < text.size();) {
        size_t end = text.find(' ', p);
        if (end == std::string::npos)
            end = text.size();
        if (end > p)
            words.push_back(Lower(text.substr(p, end - p)));
        p = end + 1;
    }
    return words;
}

// The rows where every blank-separated word of the text starts a word of some text.
inline std::vector<int32_t> PlainScan(const std::vector<PlainRow>& rows, const std::string& text)
{
    std::vector<std::string> words = PlainWords(text);
    std::vector<int32_t> found;
    for (size_t i = 0; i < rows.size(); ++i) {
        bool all = true;
        for (const std::string& word : words) {
            bool any = false;
            for (const std::string& cell : rows[i].texts) {
                if (PlainStartsWord(cell, word)) {
                    any = true;
                    break;
                }
            }
            if (!any) {
                all = false;
                break;
            }
        }
        if (all)
            found.push_back(static_cast<int32_t>(i));
    }
    return found;
}

} // namespace benchgazetteer
