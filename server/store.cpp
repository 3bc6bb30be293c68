#include "server/store.h"

namespace server {

// Standard SQL both systems take alike. A recording is stored as text, as
// data, and is never run again but by the bounded replay of a submission.
std::vector<std::string> migrations(const char* idColumn) {
    return {
        std::string("CREATE TABLE runs (") + idColumn +
            ", day INTEGER NOT NULL, name TEXT NOT NULL, score BIGINT NOT NULL, "
            "enemies_slain INTEGER NOT NULL, money INTEGER NOT NULL, frames BIGINT NOT NULL, "
            "hash TEXT NOT NULL UNIQUE, recording TEXT NOT NULL, submitted BIGINT NOT NULL)",
        "CREATE INDEX runs_by_day_score ON runs (day, score DESC, id)",
        // Runs stored before this have none until the start-up gives it to
        // those of the days still open (server/startup.cpp).
        "ALTER TABLE runs ADD COLUMN play TEXT",
        "CREATE UNIQUE INDEX runs_one_per_play ON runs (day, play)",
    };
}

namespace sql {
const char* const kSchemaVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
const char* const kReadVersion = "SELECT version FROM schema_version";
const char* const kFirstVersion = "INSERT INTO schema_version (version) VALUES (0)";
const char* const kSetVersion = "UPDATE schema_version SET version = $1";
const char* const kAddRun =
    "INSERT INTO runs (day, name, score, enemies_slain, money, frames, hash, recording, "
    "submitted, play) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id";
const char* const kTopRuns =
    "SELECT id, name, score, enemies_slain, money FROM runs WHERE day = $1 "
    "ORDER BY score DESC, id ASC LIMIT $2";
const char* const kRecordingOf = "SELECT recording FROM runs WHERE id = $1";
const char* const kCountRuns = "SELECT count(*) FROM runs";
const char* const kRunsWithoutPlay =
    "SELECT id FROM runs WHERE play IS NULL AND day >= $1 ORDER BY id";
const char* const kSetPlay = "UPDATE runs SET play = $2 WHERE id = $1 AND play IS NULL";
// Rewrites a row as it is: fails where the database cannot be written.
const char* const kWriteProbe = "UPDATE schema_version SET version = version";
}  // namespace sql

}  // namespace server
