// Where verified runs are kept: SQLite (one file, the default) or
// PostgreSQL (several servers on one database). Both take the same schema
// and the same statements (kSchema, kStatements), always prepared, with
// every value bound as a parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace server {

struct NewRun {
    std::int64_t day = 0;  // days since 1970-01-01, UTC
    std::string name;
    std::int64_t score = 0;
    std::int32_t enemiesSlain = 0;
    std::int32_t money = 0;
    std::int64_t frames = 0;
    std::string hash;       // SHA-256 of the recording, hexadecimal
    std::string recording;
    std::int64_t submitted = 0;  // Unix seconds
};

struct TableRow {
    std::int64_t id = 0;
    std::string name;
    std::int64_t score = 0;
    std::int32_t enemiesSlain = 0;
    std::int32_t money = 0;
};

enum class Stored { stored, duplicate, failed };

class Store {
public:
    virtual ~Store() = default;
    // One statement: a run is stored whole or not at all. `id` is its number.
    virtual Stored addRun(const NewRun& run, std::int64_t& id, std::string& error) = 0;
    // The best `limit` runs of `day`, best first; equal scores by who came first.
    virtual bool topRuns(std::int64_t day, int limit, std::vector<TableRow>& out,
                         std::string& error) = 0;
    // False with an empty `error` when there is no such run.
    virtual bool recordingOf(std::int64_t id, std::string& recording, std::string& error) = 0;
    virtual bool countRuns(std::int64_t& count, std::string& error) = 0;
};

// Opens (making it when missing) and brings the schema up to date. nullptr
// with the reason in `error`.
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error);
// `conninfo` is libpq's connection string or URI.
std::unique_ptr<Store> openPostgresStore(const std::string& conninfo, std::string& error);

// ---- Shared by both
// Migration i brings the schema from version i to i + 1; the version is kept
// in schema_version. `idColumn` is the one clause the two systems spell
// differently: how a run's number is given.
std::vector<std::string> migrations(const char* idColumn);

namespace sql {
extern const char* const kSchemaVersionTable;
extern const char* const kReadVersion;
extern const char* const kFirstVersion;
extern const char* const kSetVersion;  // $1 version
// $1 day, $2 name, $3 score, $4 enemies slain, $5 money, $6 frames, $7 hash,
// $8 recording, $9 submitted; returns the id.
extern const char* const kAddRun;
extern const char* const kTopRuns;     // $1 day, $2 limit
extern const char* const kRecordingOf; // $1 id
extern const char* const kCountRuns;
}  // namespace sql

}  // namespace server
