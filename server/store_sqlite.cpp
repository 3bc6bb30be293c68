// The default store: one SQLite file, one connection shared under a lock
// (WAL lets readers of other processes go on while a run is written).
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "server/store.h"

namespace server {
namespace {

// SQLite numbers its parameters ?1, ?2...; the shared statements say $1.
std::string forSqlite(const char* text) {
    // Works on a copy and changes every '$', so "$1, $2" becomes "?1, ?2". A '$' inside a quoted
    // literal would be changed too, so the shared statements must not hold one.
    std::string statement = text;
    for (char& c : statement) {
        if (c == '$') c = '?';
    }
    return statement;
}

// Owns one compiled statement. A failed compile is not thrown but kept as null, so ok() must be
// asked before the statement is stepped.
class Statement {
public:
    Statement(sqlite3* db, const char* text) {
        const std::string statement = forSqlite(text);
        // The local text may go away after this call: SQLite keeps its own copy with the compiled
        // statement.
        if (sqlite3_prepare_v2(db, statement.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    // Finalizing null does nothing, so a failed compile needs no special case.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    // sqlite3_reset alone keeps the bound values. Clearing them as well makes a parameter that is
    // not bound again NULL, rather than the value of the call before.
    void reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// SQLite's message, with the system's reason when a system call failed.
std::string reasonOf(sqlite3* db) {
    std::string reason = sqlite3_errmsg(db);
    // Zero when no system call was to blame; SQLite's message then stands alone.
    const int system = sqlite3_system_errno(db);
    if (system != 0) reason += std::string(" (") + std::strerror(system) + ")";
    return reason;
}

// The low byte of an extended code is its primary code. SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, SQLITE_CORRUPT, so the finer kinds of corruption are caught too.
bool isDamage(int result) {
    return (result & 0xff) == SQLITE_CORRUPT || (result & 0xff) == SQLITE_NOTADB;
}

// openSqliteStore runs the checks, migrate and prepare before anyone else has the store, so these
// take no lock. Afterwards the queries share mutex_ and the compiled statements: each resets its
// statement, binds, steps, copies out what it needs and resets again.
class SqliteStore final : public Store {
public:
    // Takes over db, which the destructor closes.
    SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteStore() override {
        // This is unique_ptr's reset, which destroys the Statement, not Statement::reset, which
        // rewinds it. All must go before the close, because sqlite3_close refuses a connection
        // that still has unfinalized statements.
        add_.reset();
        top_.reset();
        recording_.reset();
        count_.reset();
        withoutPlay_.reset();
        setPlay_.reset();
        sqlite3_close(db_);
    }

    // Must follow migrate: SQLite compiles a statement against the tables that exist at that
    // moment.
    bool prepare(std::string& error) {
        add_ = std::make_unique<Statement>(db_, sql::kAddRun);
        top_ = std::make_unique<Statement>(db_, sql::kTopRuns);
        recording_ = std::make_unique<Statement>(db_, sql::kRecordingOf);
        count_ = std::make_unique<Statement>(db_, sql::kCountRuns);
        withoutPlay_ = std::make_unique<Statement>(db_, sql::kRunsWithoutPlay);
        setPlay_ = std::make_unique<Statement>(db_, sql::kSetPlay);
        if (add_->ok() && top_->ok() && recording_->ok() && count_->ok() && withoutPlay_->ok() &&
            setPlay_->ok()) {
            return true;
        }
        error = sqlite3_errmsg(db_);
        return false;
    }

    // Every page of every table and index read back (but not the indexes
    // compared with their tables): a damaged file is refused before it is
    // written into.
    bool checkIntegrity(std::string& error) {
        const auto start = std::chrono::steady_clock::now();
        // The check gives up after 5 problems. A sound file yields the single row "ok"; otherwise
        // there is one row for each problem.
        Statement check(db_, "PRAGMA quick_check(5)");
        if (!check.ok()) {
            error = "its integrity cannot be checked: " + reasonOf(db_);
            return false;
        }
        std::string problems;
        int result;
        while ((result = sqlite3_step(check.get())) == SQLITE_ROW) {
            const unsigned char* line = sqlite3_column_text(check.get(), 0);
            const std::string text = line ? reinterpret_cast<const char*>(line) : "";
            // Problems are joined with "; ", so two rows "a" and "b" become "a; b".
            if (text != "ok") problems += (problems.empty() ? "" : "; ") + text;
        }
        // Damage can also stop the check itself, with an error code instead of a row; SQLite's
        // reason then replaces the rows gathered so far.
        if (isDamage(result)) problems = reasonOf(db_);
        // A check that broke off for another reason, such as a read error, proves no damage and
        // gets its own message.
        if (result != SQLITE_DONE && problems.empty()) {
            error = "its integrity check failed: " + reasonOf(db_);
            return false;
        }
        if (!problems.empty()) {
            error = "it is damaged (quick_check: " + problems + ")";
            return false;
        }
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        char note[64];
        std::snprintf(note, sizeof note, "quick_check ok in %.1f ms", ms);
        // Set only on success; openingNote hands it out, and it is empty before that.
        note_ = note;
        return true;
    }

    // Root ignores permission bits, and SQLite opens a file it may not write
    // read-only without a word: a row written as it is tells for certain
    // (an immutable file, a read-only mount, a folder without room for the log).
    bool checkWritable(std::string& error) {
        std::string reason;
        // IMMEDIATE takes the write lock at once instead of at the first write. The table is made
        // first, if need be, so that the probe has one to write to in a new file. COMMIT belongs
        // to the test, since a write may fail only there.
        if (!run("BEGIN IMMEDIATE", reason) || !run(sql::kSchemaVersionTable, reason) ||
            !run(sql::kWriteProbe, reason) || !run("COMMIT", reason)) {
            std::string ignored;
            // If BEGIN itself failed there is nothing to roll back; that complaint is dropped and
            // reason keeps the first failure.
            run("ROLLBACK", ignored);
            error = "it cannot be written: " + reason;
            return false;
        }
        return true;
    }

    std::string openingNote() const override { return note_; }

    // All steps and the new version number are committed together or not at all.
    bool migrate(std::string& error) {
        // Of two processes starting together, the second waits here, within the busy timeout, and
        // then reads the version the first one wrote.
        if (!run("BEGIN IMMEDIATE", error)) return false;
        std::int64_t version = -1;
        bool ok = run(sql::kSchemaVersionTable, error) && readVersion(version, error);
        // No row was found, so the file is new: a first version is stored and counting begins at
        // 0.
        if (ok && version < 0) {
            ok = run(sql::kFirstVersion, error);
            version = 0;
        }
        const std::vector<std::string> steps = migrations("id INTEGER PRIMARY KEY");
        // The version is the number of steps already done, and so the index of the next. At
        // version 3 with 4 steps only index 3 runs; at version 4 none does.
        for (std::size_t i = static_cast<std::size_t>(version < 0 ? 0 : version);
             ok && i < steps.size(); ++i) {
            ok = run(steps[i].c_str(), error);
        }
        if (ok && version < static_cast<std::int64_t>(steps.size())) {
            // Bound as a value, which run() cannot do. The statement is finalized at the end of
            // this block, before COMMIT.
            Statement set(db_, sql::kSetVersion);
            ok = set.ok() &&
                 sqlite3_bind_int64(set.get(), 1, static_cast<std::int64_t>(steps.size())) ==
                     SQLITE_OK &&
                 sqlite3_step(set.get()) == SQLITE_DONE;
            if (!ok) error = sqlite3_errmsg(db_);
        }
        // Such a file skipped both the steps and the version update above, and the rollback below
        // leaves it as it was found.
        if (ok && version > static_cast<std::int64_t>(steps.size())) {
            error = "the database was made by a newer server (schema version " +
                    std::to_string(version) + ")";
            ok = false;
        }
        // Keeps the rollback's message from replacing the error that led to it.
        std::string ignored;
        return ok ? run("COMMIT", error) : (run("ROLLBACK", ignored), false);
    }

    Stored addRun(const NewRun& r, std::int64_t& id, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Once damage was seen, a run is turned away before the file is touched.
        if (damaged_) return Stored::closed;
        sqlite3_stmt* s = add_->get();
        add_->reset();
        sqlite3_bind_int64(s, 1, r.day);
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so nothing bound points into the
        // caller's run. The length is given in bytes.
        sqlite3_bind_text(s, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 3, r.score);
        sqlite3_bind_int64(s, 4, r.enemiesSlain);
        sqlite3_bind_int64(s, 5, r.money);
        sqlite3_bind_int64(s, 6, r.frames);
        sqlite3_bind_text(s, 7, r.hash.data(), static_cast<int>(r.hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 8, r.recording.data(), static_cast<int>(r.recording.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 9, r.submitted);
        sqlite3_bind_text(s, 10, r.play.data(), static_cast<int>(r.play.size()), SQLITE_TRANSIENT);
        int result = sqlite3_step(s);
        // The insert hands back the new id as a row before the statement is finished. The second
        // step brings it to SQLITE_DONE, and only that counts as stored.
        if (result == SQLITE_ROW) {
            id = sqlite3_column_int64(s, 0);
            result = sqlite3_step(s);
        }
        if (result == SQLITE_DONE) {
            add_->reset();
            return Stored::stored;
        }
        // The code and the message are read before the reset below, because they describe the
        // connection's latest call and a later one may replace them.
        const bool duplicate = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE;
        error = sqlite3_errmsg(db_);
        add_->reset();
        // Damage outranks the other outcomes: the caller hears closed, as it will for later runs.
        if (noteDamage(result, error)) return Stored::closed;
        return duplicate ? Stored::duplicate : Stored::failed;
    }

    bool topRuns(std::int64_t day, int limit, std::vector<TableRow>& out,
                 std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        out.clear();
        sqlite3_stmt* s = top_->get();
        top_->reset();
        sqlite3_bind_int64(s, 1, day);
        sqlite3_bind_int64(s, 2, limit);
        int result;
        // Rows are added as they are stepped through, so when a later step fails, out still holds
        // the earlier ones although the answer is false.
        while ((result = sqlite3_step(s)) == SQLITE_ROW) {
            TableRow row;
            row.id = sqlite3_column_int64(s, 0);
            // The text is asked for before its byte count, because fetching it may convert the
            // value and change its size. The pointer lasts only until the next step or reset, so
            // the name is copied.
            const unsigned char* name = sqlite3_column_text(s, 1);
            row.name.assign(name ? reinterpret_cast<const char*>(name) : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
            row.score = sqlite3_column_int64(s, 2);
            row.enemiesSlain = sqlite3_column_int(s, 3);
            row.money = sqlite3_column_int(s, 4);
            out.push_back(std::move(row));
        }
        if (result != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
            noteDamage(result, error);
        }
        // Ends the read. A statement left on a row would hold its snapshot open, and the log could
        // not be fully folded back into the file.
        top_->reset();
        return result == SQLITE_DONE;
    }

    // As in the PostgreSQL store, false with an empty error means that no such run exists, and
    // false with a message means that the read failed.
    bool recordingOf(std::int64_t id, std::string& recording, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        error.clear();
        sqlite3_stmt* s = recording_->get();
        recording_->reset();
        sqlite3_bind_int64(s, 1, id);
        const int result = sqlite3_step(s);
        bool found = false;
        // Only the first row is read; the reset below drops any rest.
        if (result == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            recording.assign(text ? reinterpret_cast<const char*>(text) : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            found = true;
        } else if (result != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
            noteDamage(result, error);
        }
        recording_->reset();
        return found;
    }

    bool countRuns(std::int64_t& count, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        sqlite3_stmt* s = count_->get();
        count_->reset();
        const int result = sqlite3_step(s);
        // A count has to come as a row, so even SQLITE_DONE is a failure here, and count is then
        // left untouched.
        const bool ok = result == SQLITE_ROW;
        if (ok) {
            count = sqlite3_column_int64(s, 0);
        } else {
            error = sqlite3_errmsg(db_);
            noteDamage(result, error);
        }
        count_->reset();
        return ok;
    }

    bool runsWithoutPlay(std::int64_t fromDay, std::vector<std::int64_t>& ids,
                         std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Refilled from the start; after a failure it may hold the ids read so far.
        ids.clear();
        sqlite3_stmt* s = withoutPlay_->get();
        withoutPlay_->reset();
        sqlite3_bind_int64(s, 1, fromDay);
        int result;
        while ((result = sqlite3_step(s)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
        if (result != SQLITE_DONE) error = sqlite3_errmsg(db_);
        withoutPlay_->reset();
        return result == SQLITE_DONE;
    }

    Stored setPlay(std::int64_t id, const std::string& play, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        sqlite3_stmt* s = setPlay_->get();
        setPlay_->reset();
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_text(s, 2, play.data(), static_cast<int>(play.size()), SQLITE_TRANSIENT);
        const int result = sqlite3_step(s);
        Stored outcome = Stored::stored;
        // SQLITE_DONE also comes when no row matched, so stored does not prove that the id exists.
        if (result != SQLITE_DONE) {
            // The extended code separates a unique violation from other broken constraints, which
            // the primary code lumps together.
            outcome = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ? Stored::duplicate
                                                                                : Stored::failed;
            error = sqlite3_errmsg(db_);
        }
        setPlay_->reset();
        return outcome;
    }

private:
    // A damaged page found while serving: nothing more is written into the
    // file (a write could spread the damage), and the operator is told once.
    bool noteDamage(int result, const std::string& reason) {
        if (!isDamage(result)) return false;
        // exchange returns the old value, so only the first call to find damage prints the
        // message.
        if (!damaged_.exchange(true)) {
            std::fprintf(stderr,
                         "vantrelle-server: %s is damaged (%s): no more runs are taken; stop the "
                         "server and restore the database from a backup\n",
                         path_.c_str(), reason.c_str());
            std::fflush(stderr);
        }
        // True for later finds as well, printed or not: addRun relies on it to answer closed.
        return true;
    }

    // Only for fixed statements of our own, which take no values.
    bool run(const char* statement, std::string& error) {
        char* message = nullptr;
        if (sqlite3_exec(db_, statement, nullptr, nullptr, &message) == SQLITE_OK) return true;
        // SQLite allocates the message, so it is copied into error and then released with
        // sqlite3_free, which accepts null.
        error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }

    // An empty table is a success that leaves version as the caller set it; migrate passes -1 and
    // recognises a new file by it.
    bool readVersion(std::int64_t& version, std::string& error) {
        Statement read(db_, sql::kReadVersion);
        if (!read.ok()) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        const int result = sqlite3_step(read.get());
        if (result == SQLITE_ROW) version = sqlite3_column_int64(read.get(), 0);
        if (result == SQLITE_ROW || result == SQLITE_DONE) return true;
        error = sqlite3_errmsg(db_);
        return false;
    }

    sqlite3* db_;
    // Kept for the message in noteDamage.
    std::string path_;
    std::string note_;
    std::mutex mutex_;
    // Set by noteDamage and not cleared again while the store lives; a restart is needed before
    // runs are taken again.
    std::atomic<bool> damaged_{false};
    // Null until prepare has run, so no query may come before it.
    std::unique_ptr<Statement> add_, top_, recording_, count_, withoutPlay_, setPlay_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    // The file is created if it is missing. FULLMUTEX has SQLite guard the connection with a lock
    // of its own, besides mutex_.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // Even a failed open usually leaves a handle, which carries the reason and must be closed. It
    // is null only when memory ran out, and closing null does nothing.
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = path + ": " + (db ? reasonOf(db) : std::string("out of memory"));
        sqlite3_close(db);
        return nullptr;
    }
    // Another process writing waits its turn for a while instead of failing.
    sqlite3_busy_timeout(db, 5000);
    // Extended codes tell a damaged page from other failures.
    sqlite3_extended_result_codes(db, 1);
    // The store owns db from here on, so the early returns below close it without a call of their
    // own.
    auto store = std::make_unique<SqliteStore>(db, path);
    // Asked before the journal mode is changed, since that may already write to the file.
    if (sqlite3_db_readonly(db, "main") == 1) {
        error = path + ": it can only be read (a read-only file to this user, an immutable one "
                       "or a read-only mount)";
        return nullptr;
    }
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message) != SQLITE_OK) {
        // Its folder must take the log and its index beside the file.
        error = path + ": cannot keep its write-ahead log in its folder: " + reasonOf(db);
        sqlite3_free(message);
        return nullptr;
    }
    // The order counts: the file is read through before the first row is written, writing is
    // proved before the schema is changed, and the statements need the finished schema. The first
    // failure stops the chain, and its message gets the path in front.
    if (!store->checkIntegrity(error) || !store->checkWritable(error) || !store->migrate(error) ||
        !store->prepare(error)) {
        error.insert(0, path + ": ");
        return nullptr;
    }
    return store;
}

}  // namespace server
