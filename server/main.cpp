// vantrelle-server: the daily battle's world table. Serves the browser game
// and a small JSON API, and stores a run only after replaying its recording
// here, with the game's own rules. TLS is left to a reverse proxy.
#include <httplib.h>
#include <libpq-fe.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_files.h"
#include "platform/posix/folders.h"
#include "scores/daily.h"
#include "server/rate_limit.h"
#include "server/startup.h"
#include "server/store.h"
#include "server/submission.h"
#include "server/verify.h"

namespace {

constexpr int kBadCommandLine = 2;
constexpr int kTopLimit = 100;

struct Settings {
    std::string listen = "127.0.0.1";
    int port = 8080;
    std::string sqlite;      // "" with no PostgreSQL: the data folder's world.sqlite
    std::string postgresql;  // libpq connection string
    std::string site;        // the browser build's folder, served at /
    std::int64_t fixedDay = -1;  // --today, for tests; -1: the clock's
    int submitsPerMinute = 10;
    int requestsPerMinute = 600;
    bool behindProxy = false;
};

void printUsage(std::FILE* to) {
    std::fprintf(to,
        "Usage: vantrelle-server [OPTION]...\n"
        "The daily battle's world table: every run is replayed before it is stored.\n\n"
        "Options:\n"
        "  --listen ADDRESS    address to serve on (default 127.0.0.1)\n"
        "  --port N            port (default 8080; 0 takes a free one, named when serving)\n"
        "  --sqlite FILE       keep the runs in this SQLite file (default: world.sqlite in\n"
        "                      $XDG_DATA_HOME/vantrelle or ~/.local/share/vantrelle)\n"
        "  --postgresql CONN   keep them in PostgreSQL (a libpq connection string or URI\n"
        "                      without a password: put that in ~/.pgpass or PGPASSFILE)\n"
        "  --site DIR          serve the browser game from DIR at /\n"
        "  --submit-limit N    submissions per address per minute (default 10)\n"
        "  --request-limit N   requests per address per minute (default 600)\n"
        "  --behind-proxy      take the client's address from the last X-Forwarded-For\n"
        "                      entry of a request from 127.0.0.1 or ::1\n"
        "  --today YYYY-MM-DD  take this as today's date (UTC), for tests\n"
        "  --help              print this help and exit\n");
}

bool parseCount(const char* text, int lowest, int highest, int& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < lowest || value > highest) return false;
    out = static_cast<int>(value);
    return true;
}

// A password on the command line shows in every process listing.
bool hasPassword(const std::string& conninfo, std::string& error) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (options == nullptr) {
        error = message ? message : "a bad connection string";
        PQfreemem(message);
        return true;
    }
    bool found = false;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr && o->val[0] != '\0') {
            found = true;
        }
    }
    PQconninfoFree(options);
    if (found) {
        error = "the connection string holds a password: put it in ~/.pgpass or PGPASSFILE";
    }
    return found;
}

bool parseArguments(int argc, char** argv, Settings& settings, bool& help, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help") {
            help = true;
            continue;
        }
        if (name == "--behind-proxy") {
            settings.behindProxy = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = name.rfind("--", 0) == 0 ? name + " needs a value or is unknown"
                                              : "unexpected argument '" + name + "'";
            return false;
        }
        const char* value = argv[++i];
        if (name == "--listen") {
            settings.listen = value;
        } else if (name == "--port") {
            if (!parseCount(value, 0, 65535, settings.port)) {
                error = "--port needs a number from 0 to 65535";
                return false;
            }
        } else if (name == "--sqlite") {
            settings.sqlite = value;
        } else if (name == "--postgresql") {
            settings.postgresql = value;
            if (hasPassword(settings.postgresql, error)) return false;
        } else if (name == "--site") {
            settings.site = value;
        } else if (name == "--submit-limit" || name == "--request-limit") {
            int& limit = name == "--submit-limit" ? settings.submitsPerMinute
                                                  : settings.requestsPerMinute;
            if (!parseCount(value, 1, 1000000, limit)) {
                error = name + " needs a number from 1 to 1000000";
                return false;
            }
        } else if (name == "--today") {
            CalendarDay day;
            if (!parseDay(value, day)) {
                error = "--today needs a date, YYYY-MM-DD";
                return false;
            }
            settings.fixedDay = dayNumber(day);
        } else {
            error = "unknown option '" + name + "'";
            return false;
        }
    }
    if (!settings.sqlite.empty() && !settings.postgresql.empty()) {
        error = "--sqlite and --postgresql: give one";
        return false;
    }
    return true;
}

// world.sqlite in the player's data folder, as the game keeps its scores.
bool defaultDatabase(std::string& path, std::string& error) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (xdg != nullptr && xdg[0] == '/') {
        folder = std::string(xdg) + "/vantrelle";
    } else if (home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.local/share/vantrelle";
    } else {
        error = "no data folder (set XDG_DATA_HOME or HOME, or give --sqlite FILE)";
        return false;
    }
    if (!platform::makeFolders(folder)) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    path = folder + "/world.sqlite";
    return true;
}

std::string errorJson(const std::string& message) {
    return "{\"error\":" + server::jsonString(message) + "}";
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(errorJson(message), "application/json");
}

const char* statusMessage(int status) {
    switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "the request took too long";
    case 413: return "the request is larger than 64 KB";
    case 414: return "the address is too long";
    case 415: return "send the run as application/json";
    case 429: return "too many requests from this address; wait a minute";
    default: return "the server failed";
    }
}

struct World {
    Settings settings;
    std::unique_ptr<server::Store> store;
    server::RateLimit submits{10};
    server::RateLimit requests{600};

    World(Settings s, std::unique_ptr<server::Store> st)
        : settings(std::move(s)), store(std::move(st)), submits(settings.submitsPerMinute),
          requests(settings.requestsPerMinute) {}

    std::int64_t today() const {
        return settings.fixedDay >= 0 ? settings.fixedDay : dayOfUnixTime(std::time(nullptr));
    }

    std::string clientAddress(const httplib::Request& req) const {
        if (settings.behindProxy && (req.remote_addr == "127.0.0.1" || req.remote_addr == "::1")) {
            const std::string forwarded = req.get_header_value("X-Forwarded-For");
            const std::size_t comma = forwarded.rfind(',');
            std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
            const std::size_t first = last.find_first_not_of(' ');
            if (first != std::string::npos) return last.substr(first);
        }
        return req.remote_addr;
    }
};

void submitRun(World& world, const httplib::Request& req, httplib::Response& res) {
    server::Submission submission;
    std::string error;
    if (!server::parseSubmission(req.body, submission, error)) return sendError(res, 400, error);
    if (!server::checkName(submission.name, error)) return sendError(res, 400, error);
    const server::Verdict verdict = server::verifyRun(submission.recording, world.today());
    if (!verdict.accepted) return sendError(res, 400, verdict.reason);

    server::NewRun run;
    run.day = verdict.day;
    run.name = submission.name;
    run.score = verdict.score;
    run.enemiesSlain = verdict.enemiesSlain;
    run.money = verdict.money;
    run.frames = verdict.frames;
    run.hash = verdict.runHash;
    run.play = verdict.play;
    run.recording = submission.recording;
    run.submitted = static_cast<std::int64_t>(std::time(nullptr));
    std::int64_t id = 0;
    switch (world.store->addRun(run, id, error)) {
    case server::Stored::duplicate:
        return sendError(res, 409, "this run has been submitted already: a run of the day plays "
                                   "the same game");
    case server::Stored::closed:
        return sendError(res, 503, "the table takes no new runs for now: its database is damaged");
    case server::Stored::failed:
        std::fprintf(stderr, "vantrelle-server: storing a run failed: %s\n", error.c_str());
        return sendError(res, 500, "the run could not be stored; try again later");
    case server::Stored::stored:
        break;
    }
    res.status = 201;
    res.set_content("{\"id\":" + std::to_string(id) + ",\"day\":\"" +
                        formatDay(dayFromNumber(verdict.day)) + "\",\"name\":" +
                        server::jsonString(run.name) + ",\"score\":" +
                        std::to_string(verdict.score) + ",\"enemies_slain\":" +
                        std::to_string(verdict.enemiesSlain) + ",\"money\":" +
                        std::to_string(verdict.money) + "}",
                    "application/json");
}

void topRuns(World& world, const httplib::Request& req, httplib::Response& res) {
    std::int64_t day = world.today();
    if (req.has_param("day")) {
        CalendarDay parsed;
        if (!parseDay(req.get_param_value("day").c_str(), parsed)) {
            return sendError(res, 400, "day needs a date, YYYY-MM-DD");
        }
        day = dayNumber(parsed);
    }
    std::vector<server::TableRow> rows;
    std::string error;
    if (!world.store->topRuns(day, kTopLimit, rows, error)) {
        std::fprintf(stderr, "vantrelle-server: reading the table failed: %s\n", error.c_str());
        return sendError(res, 500, "the table could not be read; try again later");
    }
    std::string body = "{\"day\":\"" + formatDay(dayFromNumber(day)) + "\",\"runs\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const server::TableRow& row = rows[i];
        body += (i ? ",{" : "{") + std::string("\"rank\":") + std::to_string(i + 1) +
                ",\"id\":" + std::to_string(row.id) + ",\"name\":" + server::jsonString(row.name) +
                ",\"score\":" + std::to_string(row.score) + ",\"enemies_slain\":" +
                std::to_string(row.enemiesSlain) + ",\"money\":" + std::to_string(row.money) + "}";
    }
    res.set_content(body + "]}", "application/json");
}

void downloadRecording(World& world, const httplib::Request& req, httplib::Response& res) {
    const std::string idText = req.matches[1];
    char* end = nullptr;
    errno = 0;
    const long long id = std::strtoll(idText.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return sendError(res, 404, "no such run");
    std::string recording, error;
    if (!world.store->recordingOf(id, recording, error)) {
        if (error.empty()) return sendError(res, 404, "no such run");
        std::fprintf(stderr, "vantrelle-server: reading a recording failed: %s\n", error.c_str());
        return sendError(res, 500, "the recording could not be read; try again later");
    }
    res.set_header("Content-Disposition",
                   "attachment; filename=\"vantrelle-run-" + std::to_string(id) + ".rec\"");
    res.set_content(recording, "text/plain; charset=us-ascii");
}

void today(World& world, httplib::Response& res) {
    const CalendarDay day = dayFromNumber(world.today());
    res.set_content("{\"day\":\"" + formatDay(day) + "\",\"seed\":" +
                        std::to_string(dailySeed(day)) + "}",
                    "application/json");
}

// The page gains the world table (world.js) only when served from here: on
// its own the page makes no request beyond its files.
void servePage(const World& world, httplib::Response& res) {
    std::ifstream in(world.settings.site + "/index.html", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string html = text.str();
    const std::string game = "<script src=\"vantrelle.js\"></script>";
    const std::size_t at = html.find(game);
    if (!in || at == std::string::npos) return sendError(res, 404, "no page to serve");
    html.insert(at, "<script src=\"world.js\"></script>\n");
    res.set_content(html, "text/html; charset=utf-8");
}

void logRequest(const World& world, const httplib::Request& req, const httplib::Response& res) {
    // The address and what was asked; never a name, a body or a query.
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string path = req.path.substr(0, 200);
    for (char& c : path) {
        if (c < ' ' || c > '~') c = '?';
    }
    std::printf("%s %s %s %s %d %zu\n", when, world.clientAddress(req).c_str(),
                req.method.c_str(), path.c_str(), res.status, res.body.size());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    bool help = false;
    std::string error;
    if (!parseArguments(argc, argv, settings, help, error)) {
        std::fprintf(stderr, "vantrelle-server: %s\n", error.c_str());
        printUsage(stderr);
        return kBadCommandLine;
    }
    if (help) {
        printUsage(stdout);
        return 0;
    }
    std::unique_ptr<server::Store> store;
    std::string where;
    if (!settings.postgresql.empty()) {
        store = server::openPostgresStore(settings.postgresql, error);
        where = "PostgreSQL";
    } else {
        if (settings.sqlite.empty() && !defaultDatabase(settings.sqlite, error)) {
            std::fprintf(stderr, "vantrelle-server: %s\n", error.c_str());
            return 1;
        }
        store = server::openSqliteStore(settings.sqlite, error);
        where = settings.sqlite;
    }
    if (!store) {
        std::fprintf(stderr, "vantrelle-server: cannot open the database: %s\n", error.c_str());
        return 1;
    }
    std::string replayed;
    const std::int64_t startDay =
        settings.fixedDay >= 0 ? settings.fixedDay : dayOfUnixTime(std::time(nullptr));
    if (!server::identifyOpenRuns(*store, startDay, replayed, error)) {
        std::fprintf(stderr, "vantrelle-server: %s: %s\n", where.c_str(), error.c_str());
        return 1;
    }
    for (const std::string& note : {store->openingNote(), replayed}) {
        if (!note.empty()) where += "; " + note;
    }
    World world(settings, std::move(store));

    httplib::Server http;
    http.new_task_queue = [] { return new httplib::ThreadPool(8); };
    http.set_payload_max_length(server::kMaxBodyBytes);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_keep_alive_timeout(5);
    http.set_keep_alive_max_count(100);
    http.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
         "'unsafe-inline'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
         "frame-ancestors 'none'"},
    });
    http.set_pre_routing_handler([&world](const httplib::Request& req, httplib::Response& res) {
        const auto now = std::chrono::steady_clock::now();
        const std::string address = world.clientAddress(req);
        const bool submit = req.method == "POST" && req.path == "/api/runs";
        if (!world.requests.allow(address, now) || (submit && !world.submits.allow(address, now))) {
            // The body is never read: the connection closes after the answer.
            res.set_header("Connection", "close");
            res.set_header("Retry-After", "60");
            sendError(res, 429, statusMessage(429));
            return httplib::Server::HandlerResponse::Handled;
        }
        // Checked before the body is read: the HTTP library would otherwise
        // parse a form body itself, under a smaller limit of its own.
        if (submit) {
            const std::string type = req.get_header_value("Content-Type");
            if (type.rfind("application/json", 0) != 0 ||
                (type.size() > 16 && type[16] != ';' && type[16] != ' ')) {
                res.set_header("Connection", "close");
                sendError(res, 415, "send the run as application/json");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        // Ahead of the files of the mount point, which would send it as it is.
        if (!world.settings.site.empty() && (req.method == "GET" || req.method == "HEAD") &&
            (req.path == "/" || req.path == "/index.html")) {
            servePage(world, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(errorJson(statusMessage(res.status)), "application/json");
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                  const std::exception_ptr&) {
        sendError(res, 500, "the server failed");
    });
    http.set_logger([&world](const httplib::Request& req, const httplib::Response& res) {
        logRequest(world, req, res);
    });
    http.Post("/api/runs", [&world](const httplib::Request& req, httplib::Response& res) {
        submitRun(world, req, res);
    });
    http.Get("/api/top", [&world](const httplib::Request& req, httplib::Response& res) {
        topRuns(world, req, res);
    });
    http.Get(R"(/api/runs/(\d{1,18})/recording)",
             [&world](const httplib::Request& req, httplib::Response& res) {
                 downloadRecording(world, req, res);
             });
    http.Get("/api/today", [&world](const httplib::Request&, httplib::Response& res) {
        today(world, res);
    });
    if (!settings.site.empty() && !http.set_mount_point("/", settings.site)) {
        std::fprintf(stderr, "vantrelle-server: no folder %s to serve\n", settings.site.c_str());
        return 1;
    }

    static httplib::Server* running = &http;
    std::signal(SIGINT, [](int) { running->stop(); });
    std::signal(SIGTERM, [](int) { running->stop(); });
    const bool bound = settings.port == 0
                           ? (settings.port = http.bind_to_any_port(settings.listen)) > 0
                           : http.bind_to_port(settings.listen, settings.port);
    if (!bound) {
        std::fprintf(stderr, "vantrelle-server: cannot listen on %s port %d\n",
                     settings.listen.c_str(), settings.port);
        return 1;
    }
    std::printf("vantrelle-server: serving on http://%s:%d/ with %s\n",
                settings.listen.c_str(), settings.port, where.c_str());
    std::fflush(stdout);
    http.listen_after_bind();
    return 0;
}
