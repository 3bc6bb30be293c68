// The store for more than one server: PostgreSQL, one connection per
// process shared under a lock, every statement prepared once per connection.
#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>

#include "server/store.h"

namespace server {
namespace {

// Several servers may start at once on a new database: they make the schema
// one after another under this transaction-wide lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7302417)";
// The SQLSTATE for a broken unique constraint; addRun and setPlay answer Stored::duplicate on it
// rather than a failure.
constexpr const char* kUniqueViolation = "23505";

// Owns one PGresult, so every early return in the store's methods frees it. Copying is deleted
// because two owners would clear the same result twice. A null result, which libpq gives when
// memory runs out, needs no check: PQresultStatus reads it as PGRES_FATAL_ERROR and PQclear
// ignores it.
struct Result {
    PGresult* result;
    explicit Result(PGresult* r) : result(r) {}
    ~Result() { PQclear(result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ExecStatusType status() const { return PQresultStatus(result); }
};

// The overrides share one pattern: take mutex_, write numbers out as decimal text, call execute,
// then read the rows while the Result still lives. The lock has to cover the PQerrorMessage call
// as well, because that text belongs to the connection and the next statement would replace it.
class PostgresStore final : public Store {
public:
    // Takes over the connection, which the destructor finishes.
    explicit PostgresStore(PGconn* connection) : connection_(connection) {}
    ~PostgresStore() override { PQfinish(connection_); }

    // The order matters: the server checks a statement against the tables when it is prepared, so
    // the schema must be there first. No lock is taken, since the store has not yet been handed to
    // a caller.
    bool start(std::string& error) { return migrate(error) && prepare(error); }

    // Sets id only when the answer is Stored::stored.
    Stored addRun(const NewRun& r, std::int64_t& id, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        // These strings must outlive the execute call: the array below holds pointers into them,
        // not copies.
        const std::string day = std::to_string(r.day), score = std::to_string(r.score),
                          slain = std::to_string(r.enemiesSlain), money = std::to_string(r.money),
                          frames = std::to_string(r.frames),
                          submitted = std::to_string(r.submitted);
        // The position decides the parameter: the first entry is $1, the tenth $10. A changed
        // order here must be matched in sql::kAddRun, and a changed count also in the table in
        // prepare.
        const char* values[10] = {day.c_str(),    r.name.c_str(),      score.c_str(),
                                  slain.c_str(),  money.c_str(),       frames.c_str(),
                                  r.hash.c_str(), r.recording.c_str(), submitted.c_str(),
                                  r.play.c_str()};
        Result result(execute("add_run", 10, values, error));
        // Success is one returned row holding the new id, hence PGRES_TUPLES_OK and not
        // PGRES_COMMAND_OK.
        if (result.status() == PGRES_TUPLES_OK && PQntuples(result.result) == 1) {
            id = std::strtoll(PQgetvalue(result.result, 0, 0), nullptr, 10);
            return Stored::stored;
        }
        // Null when the server sent no error of its own, as with the empty result execute makes
        // after a failed reconnect.
        const char* state = PQresultErrorField(result.result, PG_DIAG_SQLSTATE);
        if (state != nullptr && std::string(state) == kUniqueViolation) return Stored::duplicate;
        // A message already set by execute, such as one beginning "preparing add_run: ", says more
        // than the connection's last one and is kept.
        if (error.empty()) error = PQerrorMessage(connection_);
        return Stored::failed;
    }

    bool topRuns(std::int64_t day, int limit, std::vector<TableRow>& out,
                 std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Emptied before the query, so a failure leaves no rows of an earlier call behind.
        out.clear();
        const std::string dayText = std::to_string(day), limitText = std::to_string(limit);
        const char* values[2] = {dayText.c_str(), limitText.c_str()};
        Result result(execute("top_runs", 2, values, error));
        if (result.status() != PGRES_TUPLES_OK) {
            if (error.empty()) error = PQerrorMessage(connection_);
            return false;
        }
        // Values arrive as text, so numbers are parsed back; the rows keep the order the statement
        // gave them.
        for (int i = 0; i < PQntuples(result.result); ++i) {
            TableRow row;
            row.id = std::strtoll(PQgetvalue(result.result, i, 0), nullptr, 10);
            row.name = PQgetvalue(result.result, i, 1);
            row.score = std::strtoll(PQgetvalue(result.result, i, 2), nullptr, 10);
            row.enemiesSlain = std::atoi(PQgetvalue(result.result, i, 3));
            row.money = std::atoi(PQgetvalue(result.result, i, 4));
            out.push_back(std::move(row));
        }
        return true;
    }

    // False has two meanings, told apart by error: empty when there is no such run, filled when
    // the query failed.
    bool recordingOf(std::int64_t id, std::string& recording, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        error.clear();
        const std::string idText = std::to_string(id);
        const char* values[1] = {idText.c_str()};
        Result result(execute("recording_of", 1, values, error));
        if (result.status() != PGRES_TUPLES_OK) {
            if (error.empty()) error = PQerrorMessage(connection_);
            return false;
        }
        // The query itself worked, so error stays empty here.
        if (PQntuples(result.result) != 1) return false;
        recording = PQgetvalue(result.result, 0, 0);
        return true;
    }

    bool countRuns(std::int64_t& count, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        Result result(execute("count_runs", 0, nullptr, error));
        // Exactly one row is expected; count is left untouched otherwise.
        if (result.status() != PGRES_TUPLES_OK || PQntuples(result.result) != 1) {
            if (error.empty()) error = PQerrorMessage(connection_);
            return false;
        }
        count = std::strtoll(PQgetvalue(result.result, 0, 0), nullptr, 10);
        return true;
    }

    bool runsWithoutPlay(std::int64_t fromDay, std::vector<std::int64_t>& ids,
                         std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        // As in topRuns, a failed query leaves the list empty.
        ids.clear();
        const std::string dayText = std::to_string(fromDay);
        const char* values[1] = {dayText.c_str()};
        Result result(execute("runs_without_play", 1, values, error));
        if (result.status() != PGRES_TUPLES_OK) {
            if (error.empty()) error = PQerrorMessage(connection_);
            return false;
        }
        for (int i = 0; i < PQntuples(result.result); ++i) {
            ids.push_back(std::strtoll(PQgetvalue(result.result, i, 0), nullptr, 10));
        }
        return true;
    }

    Stored setPlay(std::int64_t id, const std::string& play, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::string idText = std::to_string(id);
        const char* values[2] = {idText.c_str(), play.c_str()};
        Result result(execute("set_play", 2, values, error));
        // This statement returns no rows, so success is PGRES_COMMAND_OK. The number of rows
        // changed is not looked at: stored says that the statement ran, not that a run with this
        // id exists.
        if (result.status() == PGRES_COMMAND_OK) return Stored::stored;
        const char* state = PQresultErrorField(result.result, PG_DIAG_SQLSTATE);
        if (state != nullptr && std::string(state) == kUniqueViolation) return Stored::duplicate;
        if (error.empty()) error = PQerrorMessage(connection_);
        return Stored::failed;
    }

private:
    // A lost connection (the database restarted) is made again once, with
    // its statements, before the statement is given up.
    PGresult* execute(const char* name, int count, const char* const* values,
                      std::string& error) {
        // Callers read an empty error as "nothing said yet", so text left from an earlier call
        // must go.
        error.clear();
        PGresult* result = PQexecPrepared(connection_, name, count, values, nullptr, nullptr, 0);
        // An error in the statement itself, such as a unique violation, leaves the connection OK
        // and goes back to the caller unrepeated.
        if (PQstatus(connection_) == CONNECTION_OK) return result;
        PQclear(result);
        // PQreset opens a new session with the same parameters. Prepared statements live in a
        // session, so they are gone and prepare has to run again before the retry.
        PQreset(connection_);
        if (PQstatus(connection_) != CONNECTION_OK || !prepare(error)) {
            if (error.empty()) error = PQerrorMessage(connection_);
            // A failed result instead of null lets callers take the same path as for any other
            // error.
            return PQmakeEmptyPGresult(connection_, PGRES_FATAL_ERROR);
        }
        // The second result is final, whatever it is; there is no further retry.
        return PQexecPrepared(connection_, name, count, values, nullptr, nullptr, 0);
    }

    // Runs once at start and again after each reconnect made by execute. It stops at the first
    // statement that fails and names it in the error.
    bool prepare(std::string& error) {
        // The names are the ones the methods pass to execute, and the last column must equal the
        // count passed there. A new query needs a row here.
        const struct {
            const char* name;
            const char* text;
            int parameters;
        } statements[] = {
            {"add_run", sql::kAddRun, 10},
            {"top_runs", sql::kTopRuns, 2},
            {"recording_of", sql::kRecordingOf, 1},
            {"count_runs", sql::kCountRuns, 0},
            {"runs_without_play", sql::kRunsWithoutPlay, 1},
            {"set_play", sql::kSetPlay, 2},
        };
        for (const auto& s : statements) {
            // No parameter types are given, so the server infers them from the statement.
            Result result(PQprepare(connection_, s.name, s.text, s.parameters, nullptr));
            if (result.status() != PGRES_COMMAND_OK) {
                error = std::string("preparing ") + s.name + ": " + PQerrorMessage(connection_);
                return false;
            }
        }
        return true;
    }

    // Fixed statements of our own only, which take no values.
    bool run(const char* statement, std::string& error) {
        Result result(PQexec(connection_, statement));
        // Both are success: BEGIN returns no rows, while the SELECT that takes the lock returns
        // one.
        if (result.status() == PGRES_COMMAND_OK || result.status() == PGRES_TUPLES_OK) return true;
        error = PQerrorMessage(connection_);
        return false;
    }

    // Everything happens in one transaction, and PostgreSQL rolls back table changes too, so a
    // failed step leaves the schema as it was.
    bool migrate(std::string& error) {
        if (!run("BEGIN", error)) return false;
        // The lock comes before the version is read: a second server waits here until the first
        // commits, then reads the version that one wrote and repeats nothing.
        bool ok = run(kMigrationLock, error) && run(sql::kSchemaVersionTable, error);
        // -1 stands for a version table without a row, which is a new database.
        std::int64_t version = -1;
        if (ok) {
            Result read(PQexec(connection_, sql::kReadVersion));
            ok = read.status() == PGRES_TUPLES_OK;
            if (!ok) error = PQerrorMessage(connection_);
            if (ok && PQntuples(read.result) > 0) {
                version = std::strtoll(PQgetvalue(read.result, 0, 0), nullptr, 10);
            }
        }
        if (ok && version < 0) {
            ok = run(sql::kFirstVersion, error);
            version = 0;
        }
        // The steps are shared with the SQLite store; only the id column's definition differs.
        const std::vector<std::string> steps =
            migrations("id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        // The version counts the steps already done. At version 2 with 5 steps, indices 2, 3 and 4
        // run and 5 is then stored.
        for (std::size_t i = static_cast<std::size_t>(version < 0 ? 0 : version);
             ok && i < steps.size(); ++i) {
            ok = run(steps[i].c_str(), error);
        }
        // A version above the number of steps ran nothing in the loop, and the transaction is
        // rolled back.
        if (ok && version > static_cast<std::int64_t>(steps.size())) {
            error = "the database was made by a newer server (schema version " +
                    std::to_string(version) + ")";
            ok = false;
        }
        if (ok && version < static_cast<std::int64_t>(steps.size())) {
            const std::string target = std::to_string(steps.size());
            const char* values[1] = {target.c_str()};
            // Not run(), which takes no values: the new version goes in as $1.
            Result set(PQexecParams(connection_, sql::kSetVersion, 1, nullptr, values, nullptr,
                                    nullptr, 0));
            ok = set.status() == PGRES_COMMAND_OK;
            if (!ok) error = PQerrorMessage(connection_);
        }
        // The rollback's own message is dropped, so that the error that caused it reaches the
        // caller.
        std::string ignored;
        return ok ? run("COMMIT", error) : (run("ROLLBACK", ignored), false);
    }

    PGconn* connection_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& conninfo, std::string& error) {
    // libpq returns an object even when connecting fails; it holds the message and must still be
    // finished.
    PGconn* connection = PQconnectdb(conninfo.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        error = PQerrorMessage(connection);
        PQfinish(connection);
        return nullptr;
    }
    // Names and recordings are UTF-8 text whatever the database's default.
    PQsetClientEncoding(connection, "UTF8");
    // "already exists, skipping" and the like are no news for the log.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    // From here the store owns the connection, so a failed start closes it through the destructor.
    auto store = std::make_unique<PostgresStore>(connection);
    if (!store->start(error)) return nullptr;
    return store;
}

}  // namespace server
