// The default store: one SQLite file, one connection shared under a lock
// (WAL lets readers of other processes go on while a run is written).
#include <sqlite3.h>

#include <mutex>

#include "server/store.h"

namespace server {
namespace {

// SQLite numbers its parameters ?1, ?2...; the shared statements say $1.
std::string forSqlite(const char* text) {
    std::string statement = text;
    for (char& c : statement) {
        if (c == '$') c = '?';
    }
    return statement;
}

class Statement {
public:
    Statement(sqlite3* db, const char* text) {
        const std::string statement = forSqlite(text);
        if (sqlite3_prepare_v2(db, statement.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    void reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

class SqliteStore final : public Store {
public:
    explicit SqliteStore(sqlite3* db) : db_(db) {}
    ~SqliteStore() override {
        add_.reset();
        top_.reset();
        recording_.reset();
        count_.reset();
        sqlite3_close(db_);
    }

    bool prepare(std::string& error) {
        add_ = std::make_unique<Statement>(db_, sql::kAddRun);
        top_ = std::make_unique<Statement>(db_, sql::kTopRuns);
        recording_ = std::make_unique<Statement>(db_, sql::kRecordingOf);
        count_ = std::make_unique<Statement>(db_, sql::kCountRuns);
        if (add_->ok() && top_->ok() && recording_->ok() && count_->ok()) return true;
        error = sqlite3_errmsg(db_);
        return false;
    }

    bool migrate(std::string& error) {
        if (!run("BEGIN IMMEDIATE", error)) return false;
        std::int64_t version = -1;
        bool ok = run(sql::kSchemaVersionTable, error) && readVersion(version, error);
        if (ok && version < 0) {
            ok = run(sql::kFirstVersion, error);
            version = 0;
        }
        const std::vector<std::string> steps = migrations("id INTEGER PRIMARY KEY");
        for (std::size_t i = static_cast<std::size_t>(version < 0 ? 0 : version);
             ok && i < steps.size(); ++i) {
            ok = run(steps[i].c_str(), error);
        }
        if (ok && version < static_cast<std::int64_t>(steps.size())) {
            Statement set(db_, sql::kSetVersion);
            ok = set.ok() &&
                 sqlite3_bind_int64(set.get(), 1, static_cast<std::int64_t>(steps.size())) ==
                     SQLITE_OK &&
                 sqlite3_step(set.get()) == SQLITE_DONE;
            if (!ok) error = sqlite3_errmsg(db_);
        }
        if (ok && version > static_cast<std::int64_t>(steps.size())) {
            error = "the database was made by a newer server (schema version " +
                    std::to_string(version) + ")";
            ok = false;
        }
        std::string ignored;
        return ok ? run("COMMIT", error) : (run("ROLLBACK", ignored), false);
    }

    Stored addRun(const NewRun& r, std::int64_t& id, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        sqlite3_stmt* s = add_->get();
        add_->reset();
        sqlite3_bind_int64(s, 1, r.day);
        sqlite3_bind_text(s, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 3, r.score);
        sqlite3_bind_int64(s, 4, r.enemiesSlain);
        sqlite3_bind_int64(s, 5, r.money);
        sqlite3_bind_int64(s, 6, r.frames);
        sqlite3_bind_text(s, 7, r.hash.data(), static_cast<int>(r.hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 8, r.recording.data(), static_cast<int>(r.recording.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 9, r.submitted);
        int result = sqlite3_step(s);
        if (result == SQLITE_ROW) {
            id = sqlite3_column_int64(s, 0);
            result = sqlite3_step(s);
        }
        if (result == SQLITE_DONE) {
            add_->reset();
            return Stored::stored;
        }
        const bool duplicate = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE;
        error = sqlite3_errmsg(db_);
        add_->reset();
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
        while ((result = sqlite3_step(s)) == SQLITE_ROW) {
            TableRow row;
            row.id = sqlite3_column_int64(s, 0);
            const unsigned char* name = sqlite3_column_text(s, 1);
            row.name.assign(name ? reinterpret_cast<const char*>(name) : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
            row.score = sqlite3_column_int64(s, 2);
            row.enemiesSlain = sqlite3_column_int(s, 3);
            row.money = sqlite3_column_int(s, 4);
            out.push_back(std::move(row));
        }
        if (result != SQLITE_DONE) error = sqlite3_errmsg(db_);
        top_->reset();
        return result == SQLITE_DONE;
    }

    bool recordingOf(std::int64_t id, std::string& recording, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        error.clear();
        sqlite3_stmt* s = recording_->get();
        recording_->reset();
        sqlite3_bind_int64(s, 1, id);
        const int result = sqlite3_step(s);
        bool found = false;
        if (result == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            recording.assign(text ? reinterpret_cast<const char*>(text) : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            found = true;
        } else if (result != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
        }
        recording_->reset();
        return found;
    }

    bool countRuns(std::int64_t& count, std::string& error) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        sqlite3_stmt* s = count_->get();
        count_->reset();
        const bool ok = sqlite3_step(s) == SQLITE_ROW;
        if (ok) {
            count = sqlite3_column_int64(s, 0);
        } else {
            error = sqlite3_errmsg(db_);
        }
        count_->reset();
        return ok;
    }

private:
    // Only for fixed statements of our own, which take no values.
    bool run(const char* statement, std::string& error) {
        char* message = nullptr;
        if (sqlite3_exec(db_, statement, nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }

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
    std::mutex mutex_;
    std::unique_ptr<Statement> add_, top_, recording_, count_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    // Another process writing waits its turn for a while instead of failing.
    sqlite3_busy_timeout(db, 5000);
    auto store = std::make_unique<SqliteStore>(db);
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "cannot use a write-ahead log";
        sqlite3_free(message);
        return nullptr;
    }
    if (!store->migrate(error) || !store->prepare(error)) return nullptr;
    return store;
}

}  // namespace server
