// The reference of the editing benchmarks: a feature's record written and
// stored by one prepared INSERT OR REPLACE in a transaction, in a file of the
// benchmark's own.
#pragma once

#include "foundation/ByteStream.h"
#include "geodata/features/UserFeature.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace bench {

inline void StoreRecordLoop(benchmark::State& state, const CUserFeature& feature, const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES (?, ?)", -1, &insert, nullptr);
    for (auto _ : state) {
        CByteStream stream;
        feature.SaveToStream(stream);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int(insert, 1, 1);
        sqlite3_bind_blob(insert, 2, stream.GetData(), static_cast<int>(stream.GetSize()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace bench
