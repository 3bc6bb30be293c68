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
    std::string play;       // what was played (Verdict::play): one run per day each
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

// `closed`: the database was found damaged while serving, so nothing more is
// written into it until it is restored.
enum class Stored { stored, duplicate, failed, closed };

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
    // Runs of `fromDay` and later stored before runs were told apart by what
    // was played, in the order they came.
    virtual bool runsWithoutPlay(std::int64_t fromDay, std::vector<std::int64_t>& ids,
                                 std::string& error) = 0;
    // Gives run `id` its play unless it has one; duplicate when another run of
    // its day has that play.
    virtual Stored setPlay(std::int64_t id, const std::string& play, std::string& error) = 0;
    // What the opening checked and how long it took, for the start-up line.
    virtual std::string openingNote() const { return ""; }
};

// Opens (making it when missing), checks its integrity and that it can be
// written, and brings the schema up to date. nullptr with the file and the
// reason in `error`.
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
// $8 recording, $9 submitted, $10 play; returns the id.
extern const char* const kAddRun;
extern const char* const kTopRuns;     // $1 day, $2 limit
extern const char* const kRecordingOf; // $1 id
extern const char* const kCountRuns;
extern const char* const kRunsWithoutPlay;  // $1 first day
extern const char* const kSetPlay;          // $1 id, $2 play
extern const char* const kWriteProbe;
}  // namespace sql

}  // namespace server
