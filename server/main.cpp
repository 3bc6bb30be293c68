// vantrelle-server: the daily battle's world table. Serves the browser game
// and a small JSON API, and stores a run only after replaying its recording
// here, with the game's own rules. TLS is left to a reverse proxy.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/game_files.h"
#include "platform/posix/folders.h"
#include "scores/daily.h"
#include "server/rate_limit.h"
#include "server/startup.h"
#include "server/store.h"
#include "server/submission.h"
#include "server/verify.h"

namespace {

// The exit status for bad arguments alone; every failure after parsing ends with 1, so a script
// can tell a typing mistake from a server that could not start.
constexpr int kBadCommandLine = 2;
// The most rows one /api/top answer holds.
constexpr int kTopLimit = 100;

// What one client may hold of the server. The body's limit is
// server::kMaxBodyBytes; the rest are here, stated in --help and the README.
constexpr unsigned kIdleSeconds = 10;             // nothing read or sent: closed
// Measured in three places: SlowWatch times the headers, fromHeaders looks again once they are in,
// and onRequest checks at each piece of the body.
constexpr unsigned kRequestSeconds = 20;          // to send a request, body and all
constexpr std::size_t kConnectionMemory = 16384;  // headers and buffers, per connection
constexpr unsigned kConnectionsPerAddress = 32;   // open at once, without --behind-proxy
// main also raises the descriptor limit to this plus 64, so the two grow together.
constexpr unsigned kMaxConnections = 1000;        // open at once, all addresses
constexpr unsigned kListenBacklog = 1024;         // waiting to be accepted

// An event loop per thread, so that idle or slow connections cost memory
// only; replays and the store take a lock of their own, so more threads
// than cores would only wait.
unsigned loopThreads() { return std::max(2U, std::thread::hardware_concurrency()); }

// What parseArguments fills over these defaults. Once it succeeds, at most one of sqlite and
// postgresql is set; when neither is, main puts the default database's path into sqlite.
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

// Goes to stderr after a bad command line and to stdout for --help. The limits are printed from
// the constants themselves, but the defaults in the option list are plain text and must be changed
// along with Settings.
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
        "                      entry of a request from 127.0.0.1 or ::1 (an IP address,\n"
        "                      or the request is refused)\n"
        "  --today YYYY-MM-DD  take this as today's date (UTC), for tests\n"
        "  --help              print this help and exit\n\n"
        "Limits (IPv6 clients are counted per /64):\n"
        "  a request body          %zu bytes (413)\n"
        "  a request's headers     %zu bytes of memory per connection (431)\n"
        "  a request               %u s to send, from the connection's start or the\n"
        "                          last answer (408, or shut)\n"
        "  an idle connection      %u s with nothing sent or read\n"
        "  connections             %u per address (none behind a proxy), %u in all,\n"
        "                          %u waiting to be accepted\n",
        server::kMaxBodyBytes, kConnectionMemory, kRequestSeconds, kIdleSeconds,
        kConnectionsPerAddress, kMaxConnections, kListenBacklog);
}

// The whole text must be one number within the range. For "80x" strtol stops at the x, so *end is
// not the terminator and the text is refused; an empty text leaves end at its start. errno is
// cleared first because strtol sets it on overflow but never resets it. `out` is written only on
// success.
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
    // libpq reads both forms, key=value and URI, so a password inside a URI is found too. The
    // option list and the message are libpq's allocations and go back through its own free
    // functions.
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (options == nullptr) {
        error = message ? message : "a bad connection string";
        PQfreemem(message);
        // True for a string that does not parse as well: the caller refuses on true and shows
        // `error`, so both cases end the start-up with their own message.
        return true;
    }
    bool found = false;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        // An empty password counts as none given.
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

// Reads left to right and stops at the first mistake. --help only sets a flag, so a wrong option
// after it is still reported as an error. An option given twice keeps its last value.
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
        // From here on each option takes a value, so the last argument cannot be one. Its name has
        // not been looked up yet, hence the double wording: "--prot" at the end gives "--prot
        // needs a value or is unknown", while a bare "foo" there is an unexpected argument.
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
            // A reference to the one field this option sets, so that both limits share the range
            // check and the message. The lowest value is 1: zero is not a way to switch a limit
            // off.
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
    // Checked after the loop, so the order in which the two were given does not matter.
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
    // Only an absolute path counts. With XDG_DATA_HOME unset, empty or relative, HOME is tried
    // under the same rule; a relative path would put the database wherever the server happened to
    // be started.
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

// What a route handler reads and writes; the HTTP layer below fills and sends it.
struct Request {
    std::string method;
    std::string path;     // decoded
    std::string remote_addr;  // the client's, through a proxy with --behind-proxy
    std::string body;
    bool hasDay = false;
    std::string day;      // ?day=, decoded
    std::string matches[2];  // the recording's route: the whole path and the run's id

    // The name is not looked at: ?day= is the one query value that fromHeaders keeps. A second
    // parameter needs fields of its own, and these two accessors must then tell the names apart.
    bool has_param(const char*) const { return hasDay; }
    const std::string& get_param_value(const char*) const { return day; }
};

// An answer under construction, either a body or an open file. Handlers only fill it; send() turns
// it into the library's response, and logRequest reads status and sizes from it afterwards.
struct Response {
    int status = 200;
    std::string body;
    std::string type;
    std::vector<std::pair<std::string, std::string>> headers;
    // An open descriptor that this exchange owns, or -1. send() sets it back to -1 when the
    // library's response takes it over; onCompleted closes one that was never handed on. Code that
    // replaces the Response before then must close it first.
    int file = -1;  // a site file sent as it is, instead of body
    // Stays set after send() has given the file away, because the log line takes its size from
    // here.
    std::uint64_t fileSize = 0;

    // Replaces the body and its type but leaves the status and the extra headers as they are.
    void set_content(std::string content, const char* contentType) {
        body = std::move(content);
        type = contentType;
    }
    void set_header(const char* name, std::string value) {
        headers.emplace_back(name, std::move(value));
    }
};

// The message is quoted and escaped by jsonString, so callers pass it as plain text.
std::string errorJson(const std::string& message) {
    return "{\"error\":" + server::jsonString(message) + "}";
}

// Headers set earlier survive, which is how a 429 keeps its Retry-After and a 405 its Allow. It
// returns nothing, so a handler can leave with `return sendError(...)`.
void sendError(Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(errorJson(message), "application/json");
}

// The wording for answers that the HTTP layer decides by itself; route handlers bring their own.
// The size in the 413 text is written out and does not follow server::kMaxBodyBytes.
const char* statusMessage(int status) {
    switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "the request took too long";
    case 411: return "send the run with a Content-Length";
    case 413: return "the request is larger than 64 KB";
    case 414: return "the address is too long";
    case 415: return "send the run as application/json";
    case 429: return "too many requests from this address; wait a minute";
    case 501: return "unknown method";
    default: return "the server failed";
    }
}

// A peer's or a proxy's address, written the one way inet_ntop writes it.
struct Address {
    std::string text;      // logged
    std::string limitKey;  // counted: IPv6 by its /64
};

// `bytes` are in network order, 4 of them for AF_INET and 16 for AF_INET6. Going through binary
// form gives every spelling of one address the same text, and so the same place in the rate
// limits.
bool addressOf(int family, const void* bytes, Address& out) {
    char text[INET6_ADDRSTRLEN];
    if (family == AF_INET6) {
        const auto* b = static_cast<const unsigned char*>(bytes);
        static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(b, kMapped, sizeof kMapped) == 0) return addressOf(AF_INET, b + 12, out);
        if (inet_ntop(AF_INET6, bytes, text, sizeof text) == nullptr) return false;
        out.text = text;
        // The first 8 of the 16 bytes are kept and the rest stay zero. One subscriber commonly
        // holds a whole /64 and can change the lower half at will, so counting full addresses
        // would limit nobody.
        unsigned char prefix[16] = {};
        std::memcpy(prefix, b, 8);
        inet_ntop(AF_INET6, prefix, text, sizeof text);
        out.limitKey = std::string(text) + "/64";
        return true;
    }
    if (inet_ntop(AF_INET, bytes, text, sizeof text) == nullptr) return false;
    out.text = out.limitKey = text;
    return true;
}

// inet_pton takes an address and nothing around it: a port, brackets, a blank or an empty text
// makes both attempts fail, and `out` is then left alone.
bool parseAddress(const std::string& text, Address& out) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return addressOf(AF_INET, bytes, out);
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return addressOf(AF_INET6, bytes, out);
    return false;
}

// False for a missing peer or a family other than IPv4 and IPv6; the callers then put "?" in its
// place.
bool peerAddress(const sockaddr* peer, Address& out) {
    if (peer == nullptr) return false;
    if (peer->sa_family == AF_INET) {
        return addressOf(AF_INET, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, out);
    }
    if (peer->sa_family == AF_INET6) {
        return addressOf(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr, out);
    }
    return false;
}

// What the request handlers share. main hands its address to the library, whose loop threads all
// use this one object at once, so it has to live until MHD_stop_daemon has returned.
struct World {
    Settings settings;
    std::unique_ptr<server::Store> store;
    // The constructor replaces these two figures with the ones from the settings.
    server::RateLimit submits{10};
    server::RateLimit requests{600};

    World(Settings s, std::unique_ptr<server::Store> st)
        : settings(std::move(s)), store(std::move(st)), submits(settings.submitsPerMinute),
          requests(settings.requestsPerMinute) {}

    // Asked anew for each request, so a running server moves on to the next day without a restart.
    // A day fixed by --today never moves.
    std::int64_t today() const {
        return settings.fixedDay >= 0 ? settings.fixedDay : dayOfUnixTime(std::time(nullptr));
    }
};

// Called once the whole body is in. The form and the name are checked before the replay, which is
// the costly step, and nothing reaches the store unless all three pass.
void submitRun(World& world, const Request& req, Response& res) {
    server::Submission submission;
    std::string error;
    if (!server::parseSubmission(req.body, submission, error)) return sendError(res, 400, error);
    if (!server::checkName(submission.name, error)) return sendError(res, 400, error);
    const server::Verdict verdict = server::verifyRun(submission.recording, world.today());
    if (!verdict.accepted) return sendError(res, 400, verdict.reason);

    // Day, score, slain enemies, money, frames and hash are what the replay found; only the name
    // and the recording itself come from the client. A figure the client claims therefore never
    // gets into the table.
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
    // The real time in Unix seconds, also when --today fixes the day, so the two can disagree in
    // tests.
    run.submitted = static_cast<std::int64_t>(std::time(nullptr));
    std::int64_t id = 0;
    // Each refusal has its own status: 409 for a run already there, 503 while the table is closed,
    // 500 for a failed write. On the last, the store's words go to stderr and the client gets a
    // general sentence. Only `stored` leaves the switch, so `id` is used only when a row was made.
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

// Without ?day= the answer is today's table; a day that does not parse is a 400, not a silent fall
// back to today.
void topRuns(World& world, const Request& req, Response& res) {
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
        // The std::string in the middle is needed: two plain character pointers cannot be added.
        // The comma goes before every row but the first, and an empty table gives "runs":[]. A
        // rank is just the row's place, i + 1, so it is only as good as the order the store
        // returns; equal scores get different ranks.
        body += (i ? ",{" : "{") + std::string("\"rank\":") + std::to_string(i + 1) +
                ",\"id\":" + std::to_string(row.id) + ",\"name\":" + server::jsonString(row.name) +
                ",\"score\":" + std::to_string(row.score) + ",\"enemies_slain\":" +
                std::to_string(row.enemiesSlain) + ",\"money\":" + std::to_string(row.money) + "}";
    }
    res.set_content(body + "]}", "application/json");
}

void downloadRecording(World& world, const Request& req, Response& res) {
    const std::string idText = req.matches[1];
    char* end = nullptr;
    errno = 0;
    // The route's pattern lets through at most 18 digits, and the largest such number fits in 64
    // bits; the check after this keeps the method right should that pattern change.
    const long long id = std::strtoll(idText.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return sendError(res, 404, "no such run");
    std::string recording, error;
    if (!world.store->recordingOf(id, recording, error)) {
        // The store returns false in two cases, told apart by `error`: empty means there is no
        // such run, a text means the reading failed.
        if (error.empty()) return sendError(res, 404, "no such run");
        std::fprintf(stderr, "vantrelle-server: reading a recording failed: %s\n", error.c_str());
        return sendError(res, 500, "the recording could not be read; try again later");
    }
    // The file name is built from the parsed number, not from the path's text: a request for run
    // 007 is saved as vantrelle-run-7.rec.
    res.set_header("Content-Disposition",
                   "attachment; filename=\"vantrelle-run-" + std::to_string(id) + ".rec\"");
    res.set_content(recording, "text/plain; charset=us-ascii");
}

void today(World& world, Response& res) {
    // The date is read once and the seed derived from it, so the pair agrees even when the request
    // falls on midnight.
    const CalendarDay day = dayFromNumber(world.today());
    res.set_content("{\"day\":\"" + formatDay(day) + "\",\"seed\":" +
                        std::to_string(dailySeed(day)) + "}",
                    "application/json");
}

// The page gains the world table (world.js) only when served from here: on
// its own the page makes no request beyond its files.
void servePage(const World& world, Response& res) {
    // Read from disk at each request, so a new build of the page is served without a restart.
    std::ifstream in(world.settings.site + "/index.html", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string html = text.str();
    // Must match the tag in index.html to the letter. world.js is put in front of it and so is
    // loaded before the game; without a match the page is not served at all.
    const std::string game = "<script src=\"vantrelle.js\"></script>";
    const std::size_t at = html.find(game);
    // A missing file and a page without the game's tag end alike in a 404.
    if (!in || at == std::string::npos) return sendError(res, 404, "no page to serve");
    html.insert(at, "<script src=\"world.js\"></script>\n");
    res.set_content(html, "text/html; charset=utf-8");
}

// ---- The HTTP layer (libmicrohttpd).

const char* const kDefaultHeaders[][2] = {
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
     "'unsafe-inline'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
     "frame-ancestors 'none'"},
};

// Methods this server knows of: any other is answered 501, these 405 where
// the resource does not take them.
bool knownMethod(const std::string& method) {
    // Method names are case-sensitive in HTTP, so "get" is unknown here and answered with 501.
    for (const char* m : {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE",
                          "CONNECT"}) {
        if (method == m) return true;
    }
    return false;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        // The casts matter: std::tolower is undefined for the negative values a plain char can
        // have.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Takes off the blanks and tabs that HTTP allows around a header's value; a text of nothing else
// becomes "". For "  chunked " the first kept character is at 2 and the last at 8, so 7 characters
// remain.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Media types are case-insensitive; parameters (a charset) are let be.
bool isJson(const char* contentType) {
    if (contentType == nullptr) return false;
    const std::string text = contentType;
    // "Application/JSON; charset=utf-8" is cut at the semicolon and matches. Without a semicolon
    // find gives npos and the whole text is compared.
    return equalsIgnoringCase(trimmed(text.substr(0, text.find(';'))), "application/json");
}

// %XX decoding of a path or a query value. Control bytes, NUL above all,
// are refused: past them a file name would end where the check did not.
bool decodeUrl(const std::string& raw, std::string& out) {
    // Decodes exactly once: "%2e%2e" becomes "..", which siteFile then sees, while "%2541" becomes
    // "%41" and stays so. A plus sign is kept as it is. On failure `out` holds only the part
    // decoded so far and must not be used.
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c == '%') {
            // Both hex digits must be there. In "%4" the size is 2 and i + 2 is 2, so it is
            // refused before raw[i + 2] is looked at; std::stoi below thus only ever gets two
            // valid digits and cannot throw.
            if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                return false;
            }
            c = static_cast<unsigned char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        // Tested after decoding, so a raw control byte and its escaped form are caught alike.
        // Bytes from 0x80 up pass, which lets UTF-8 names through.
        if (c < ' ' || c == 0x7f) return false;
        out += static_cast<char>(c);
    }
    return true;
}

// Goes by the ending alone, and the case must match. Since send() adds "nosniff" to every answer,
// a browser will not run a script sent under the wrong type: a new kind of site file needs a row
// here.
const char* siteType(const std::string& path) {
    static const char* const kTypes[][2] = {
        {".html", "text/html"}, {".htm", "text/html"}, {".js", "text/javascript"},
        {".mjs", "text/javascript"}, {".css", "text/css"}, {".wasm", "application/wasm"},
        {".json", "application/json"}, {".txt", "text/plain"}, {".png", "image/png"},
        {".svg", "image/svg+xml"}, {".ico", "image/x-icon"}, {".woff2", "font/woff2"},
        {".woff", "font/woff"}, {".ttf", "font/ttf"},
    };
    for (const auto& t : kTypes) {
        const std::size_t n = std::strlen(t[0]);
        if (path.size() > n && path.compare(path.size() - n, n, t[0]) == 0) return t[1];
    }
    return "application/octet-stream";
}

// A file of the site folder; no name part may climb out of it.
bool siteFile(const World& world, const std::string& path, Response& res) {
    // On true `res` holds an open descriptor that the caller has to send or close; on false
    // nothing is left open. The path must be decoded already and begin with '/', as fromHeaders
    // makes sure, or sub.back() would have nothing to look at.
    if (world.settings.site.empty()) return false;
    std::string sub = path;
    if (sub.back() == '/') sub += "index.html";
    std::size_t at = 0;
    // Walks the path part by part, each with its leading slash. "/a/../b" gives "/a" and then
    // "/..", which is refused; a name that merely starts with two dots, as "/..a", compares
    // unequal and is let through.
    while (at != std::string::npos) {
        const std::size_t next = sub.find('/', at + 1);
        if (sub.compare(at, next == std::string::npos ? std::string::npos : next - at, "/..") == 0) {
            return false;
        }
        at = next;
    }
    // O_NONBLOCK keeps the open from hanging on a named pipe in the folder, which would stop this
    // loop thread and all its connections. For a regular file it changes nothing.
    const int fd = ::open((world.settings.site + sub).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // Asked of the open descriptor rather than the path, so type and size belong to the very file
    // that is sent. A directory opens for reading without error, so "/img" without its last slash
    // is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    res.file = fd;
    res.fileSize = static_cast<std::uint64_t>(info.st_size);
    res.type = siteType(sub);
    return true;
}

// One request's exchange, from its first line (the URI callback) to its end
// (the completion callback).
struct Exchange {
    // Set when the request line arrives; both the late-header check and the slow-body check
    // measure from here.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // The library calls onRequest several times for one request; this marks the first call, on
    // which only the headers are there.
    bool begun = false;     // the headers are in and were looked at
    bool answered = false;  // a response is queued
    bool ready = false;     // x.res is the answer, from the headers alone
    Request req;
    Response res;
};

// `file` says more than the rest: the Response already holds the opened file by the time routeOf
// returns it.
enum class Route { none, submit, top, today, recording, page, file };

// Which resource a path names and the methods it takes; Route::none: 404.
Route routeOf(const World& world, Request& req, Response& res, const char*& allowed) {
    // Built once and then shared by the threads, which only read it. It must match the whole path:
    // "/api/runs/42/recording" gives the id "42". Eighteen digits is the most that any 64-bit
    // number surely holds.
    static const std::regex kRecording(R"(/api/runs/(\d{1,18})/recording)");
    allowed = "GET, HEAD";
    const std::string& p = req.path;
    // The API's paths are tried before the site folder, so a file there can never take the place
    // of one of them.
    if (p == "/api/runs") {
        allowed = "POST";
        return Route::submit;
    }
    if (p == "/api/top") return Route::top;
    if (p == "/api/today") return Route::today;
    std::smatch match;
    if (std::regex_match(p, match, kRecording)) {
        req.matches[0] = match[0];
        req.matches[1] = match[1];
        return Route::recording;
    }
    if (world.settings.site.empty()) return Route::none;
    if (p == "/" || p == "/index.html") return Route::page;
    // Opens the file as part of finding the route; whoever leaves without sending it has to close
    // it.
    return siteFile(world, p, res) ? Route::file : Route::none;
}

// False when the library takes no answer now: the connection is then closed.
bool send(MHD_Connection* connection, Exchange& x, bool close) {
    Response& res = x.res;
    // The body is copied, so the Response may change or go away while the answer is still being
    // written. A file's descriptor passes to the library instead, which closes it with the
    // response. For HEAD the library sends the headers with the right length and leaves the body
    // out.
    MHD_Response* response =
        res.file >= 0 ? MHD_create_response_from_fd64(res.fileSize, res.file)
                      : MHD_create_response_from_buffer(res.body.size(), res.body.data(),
                                                        MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return false;  // a file left is closed with the exchange
    res.file = -1;                           // the response owns it now
    for (const auto& h : kDefaultHeaders) MHD_add_response_header(response, h[0], h[1]);
    if (!res.type.empty()) MHD_add_response_header(response, "Content-Type", res.type.c_str());
    for (const auto& h : res.headers) {
        MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
    }
    // Whatever follows an unread body is never taken for a request.
    if (close) MHD_add_response_header(response, "Connection", "close");
    x.answered = MHD_queue_response(connection, static_cast<unsigned>(res.status), response) == MHD_YES;
    // Gives up only our own hold: a queued response is kept by the library until it has been sent.
    // If queueing failed, this frees it at once, along with its file.
    MHD_destroy_response(response);
    return x.answered;
}

// The client's address: the peer's, or behind a proxy the last
// X-Forwarded-For entry, which must be an address and nothing else.
bool clientAddress(const World& world, MHD_Connection* connection, Address& out) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // Peers whose address cannot be told all share the key "?", and so one place in the rate
    // limits.
    if (!peerAddress(info ? info->client_addr : nullptr, out)) out = {"?", "?"};
    // The header is believed only with --behind-proxy and only from this machine's loopback; any
    // other client could write in it whatever it likes, and is counted by its own address.
    if (!world.settings.behindProxy || (out.text != "127.0.0.1" && out.text != "::1")) return true;
    std::string forwarded;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            // Each further X-Forwarded-For line overwrites the one before, so the last line is
            // what remains.
            if (value != nullptr && strcasecmp(key, "X-Forwarded-For") == 0) {
                *static_cast<std::string*>(cls) = value;
            }
            return MHD_YES;
        },
        &forwarded);
    // A request from this machine that came through no proxy: the loopback address itself stands.
    if (forwarded.empty()) return true;
    // A proxy appends the address it saw, so only the entry after the last comma is its own word;
    // all before it may come from the client. Of "a, b" just "b" is read, and if that is no
    // address the request is refused rather than counted under a wrong one.
    const std::size_t comma = forwarded.rfind(',');
    return parseAddress(trimmed(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1)),
                        out);
}

// How the body's end is told: two ways at once, or one of them twice, is
// how a request is hidden from one reader and shown to another.
struct Framing {
    int lengths = 0;
    int codings = 0;
    bool chunked = false;
};

bool framingIsPlain(MHD_Connection* connection) {
    Framing framing;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
            auto& f = *static_cast<Framing*>(cls);
            if (strcasecmp(key, "Content-Length") == 0) ++f.lengths;
            if (strcasecmp(key, "Transfer-Encoding") == 0) {
                ++f.codings;
                f.chunked = value != nullptr && equalsIgnoringCase(trimmed(value), "chunked");
            }
            return MHD_YES;
        },
        &framing);
    // At most one line of the two kinds, and a coding must be exactly "chunked". Neither is fine,
    // as for a plain GET; one length and one coding make 2 and are refused; "gzip, chunked" is a
    // single line but not plain.
    return framing.lengths + framing.codings <= 1 && (framing.codings == 0 || framing.chunked);
}

// What the headers alone decide: true when `x.res` is the answer.
bool fromHeaders(World& world, MHD_Connection* connection, const char* url, Exchange& x) {
    Request& req = x.req;
    Response& res = x.res;
    Address address;
    // Comes first because every later answer needs the address, for the log line and for the
    // count.
    const bool addressed = clientAddress(world, connection, address);
    req.remote_addr = address.text;
    if (!addressed) {
        sendError(res, 400, "X-Forwarded-For does not end with an IP address");
        return true;
    }
    if (!framingIsPlain(connection)) {
        // The path is set undecoded here just so that the log can name it; the same is done below
        // when decoding fails.
        req.path = std::string(url).substr(0, std::string(url).find('?'));
        sendError(res, 400, "give one Content-Length or Transfer-Encoding: chunked");
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    const std::string raw = url;
    const std::string rawPath = raw.substr(0, raw.find('?'));
    const bool submit = req.method == "POST" && rawPath == "/api/runs";
    if (!world.requests.allow(address.limitKey, now) ||
        (submit && !world.submits.allow(address.limitKey, now))) {
        res.set_header("Retry-After", "60");
        sendError(res, 429, statusMessage(429));
        return true;
    }
    if (rawPath.empty() || rawPath[0] != '/' || !decodeUrl(rawPath, req.path)) {
        // decodeUrl may have left half a path behind, so the raw one goes back for the log, where
        // printable() masks odd bytes.
        req.path = rawPath;
        sendError(res, 400, "a path holds a control byte or a bad escape");
        return true;
    }
    if (!knownMethod(req.method)) {
        sendError(res, 501, statusMessage(501));
        return true;
    }
    const char* day = nullptr;
    std::size_t dayLength = 0;
    if (MHD_lookup_connection_value_n(connection, MHD_GET_ARGUMENT_KIND, "day", 3, &day,
                                      &dayLength) == MHD_YES) {
        // Set even for a bare "?day" with no value: that leaves `day` empty and is answered as a
        // bad date, not as today.
        req.hasDay = true;
        // A value that cannot be decoded becomes "?", which is no date, so topRuns answers 400
        // instead of showing the wrong table.
        if (day != nullptr && !decodeUrl(std::string(day, dayLength), req.day)) req.day = "?";
    }
    // Before routeOf, so that a request already too late opens no file and reads nothing from the
    // store.
    if (std::chrono::steady_clock::now() - x.started > std::chrono::seconds(kRequestSeconds)) {
        sendError(res, 408, statusMessage(408));
        return true;
    }
    const char* allowed = "";
    const Route route = routeOf(world, req, res, allowed);
    if (route == Route::none) {
        sendError(res, 404, statusMessage(404));
        return true;
    }
    const bool get = req.method == "GET" || req.method == "HEAD";
    // A submission takes POST and nothing else; every other route takes GET and HEAD.
    if (route == Route::submit ? req.method != "POST" : !get) {
        // routeOf may have opened a site file for a method it does not take. The fresh Response
        // below would forget the descriptor, so it is closed here; starting afresh also drops the
        // file's type and size, which would otherwise appear in the answer and the log.
        if (res.file >= 0) ::close(res.file);
        res = Response();
        res.set_header("Allow", allowed);
        sendError(res, 405, statusMessage(405));
        return true;
    }
    switch (route) {
    case Route::submit: {
        if (!isJson(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Type"))) {
            sendError(res, 415, statusMessage(415));
            return true;
        }
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        const char* chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding");
        // With neither header the request has no body at all, so there is no run to read.
        if (length == nullptr && chunked == nullptr) {
            sendError(res, 411, statusMessage(411));
            return true;
        }
        // Turns a large body away by its declared size, before any of it is read. A number too big
        // for strtoull comes back as the largest value and is refused too. A chunked body declares
        // no size and is measured piece by piece in onRequest.
        if (length != nullptr && std::strtoull(length, nullptr, 10) > server::kMaxBodyBytes) {
            sendError(res, 413, statusMessage(413));
            return true;
        }
        // The one way to say "no answer yet": onRequest then gathers the body and calls submitRun.
        return false;
    }
    case Route::top: topRuns(world, req, res); return true;
    case Route::today: today(world, res); return true;
    case Route::recording: downloadRecording(world, req, res); return true;
    case Route::page: servePage(world, res); return true;
    case Route::file: return true;
    case Route::none: break;
    }
    return true;
}

bool declaresBody(MHD_Connection* connection) {
    // Tells whether bytes may follow the headers. "Content-Length: 0" counts as no body, so such a
    // request keeps its connection.
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding") != nullptr ||
           (length != nullptr && std::strtoull(length, nullptr, 10) != 0);
}

std::string timestamp() {
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The _r form, because loop threads and the watch write log lines at the same time and gmtime
    // would share one buffer. The text takes 20 characters, well within the 32.
    gmtime_r(&now, &utc);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return when;
}

// The library times out a connection that sends nothing, not one that sends
// a byte now and then: a request's headers are watched here, and a
// connection still short of them kRequestSeconds after its last request
// ended (or it opened) is shut.
class SlowWatch {
public:
    // The clock runs from the moment the connection opens, so one that never sends a byte is
    // watched as well.
    void opened(MHD_Connection* connection, int fd, std::string address) {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_[connection] = {fd, std::chrono::steady_clock::now(), true, std::move(address)};
    }
    // Stops the clock for this connection. From here the body's time is onRequest's to check, so a
    // long replay or download is never cut by the watch.
    void headersIn(MHD_Connection* connection) { mark(connection, false); }
    // Starts the clock again for the next request on a connection kept open.
    void requestDone(MHD_Connection* connection) { mark(connection, true); }
    // Before the library closes the socket: never shut once it may be reused.
    void closed(MHD_Connection* connection) {
        // The watch calls shutdown while holding this same lock. Once the entry is erased it can
        // no longer reach the descriptor, whose number the system may soon give to another
        // connection.
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.erase(connection);
    }

    void start() {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stopping_) {
                // The lock is let go while waiting, so the library's callbacks are held up only
                // during a scan. One scan a second means a slow connection is shut up to about a
                // second after its 20 are over. Waking early only brings an extra scan.
                wake_.wait_for(lock, std::chrono::seconds(1));
                const auto now = std::chrono::steady_clock::now();
                for (auto& [connection, entry] : waiting_) {
                    if (!entry.waiting || now - entry.since <= std::chrono::seconds(kRequestSeconds)) continue;
                    // Cleared so that the next scan does not shut and log the same connection
                    // again. The entry stays: shutdown only ends the traffic, and the library
                    // still closes the descriptor and reports it through closed().
                    entry.waiting = false;
                    ::shutdown(entry.fd, SHUT_RDWR);
                    std::printf("%s %s - - 408 0 (too slow: shut)\n", timestamp().c_str(),
                                entry.address.c_str());
                    std::fflush(stdout);
                }
            }
        });
    }
    // Has to run before the program ends once start() was called: destroying a std::thread that
    // was not joined terminates the process. Without start() the thread is not joinable and
    // nothing is waited for.
    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Entry {
        // Borrowed: the library owns the socket and closes it.
        int fd = -1;
        // When the connection opened or was last marked; it counts only while `waiting` is true.
        std::chrono::steady_clock::time_point since;
        bool waiting = false;
        std::string address;
    };
    void mark(MHD_Connection* connection, bool waiting) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto at = waiting_.find(connection);
        // onConnection enters no connection whose descriptor it could not learn, so a missing
        // entry is no error.
        if (at == waiting_.end()) return;
        at->second.waiting = waiting;
        at->second.since = std::chrono::steady_clock::now();
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_map<MHD_Connection*, Entry> waiting_;
    std::thread thread_;
};

// Global, since the callbacks use it without being handed it, and alive for as long as the daemon
// may still call them.
SlowWatch slowWatch;

// Called by the library again and again for one request: first with the headers alone, then for
// each piece of body, last with *size at 0. `*context` carries the Exchange between the calls.
// Returning MHD_NO cuts the connection without an answer.
MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char* data, std::size_t* size, void** context) {
    World& world = *static_cast<World*>(cls);
    auto* x = static_cast<Exchange*>(*context);
    if (x == nullptr) return MHD_NO;
    if (!x->begun) {
        x->begun = true;
        slowWatch.headersIn(connection);
        x->req.method = method;
        // Reads of the table, pages and files are worked out in this first call. Without a body to
        // come, the answer waits for the next call, and the connection can then serve another
        // request.
        x->ready = fromHeaders(world, connection, url, *x);
        // An answer queued now closes the connection: only for a body left unread.
        if (x->ready && declaresBody(connection)) return send(connection, *x, true) ? MHD_YES : MHD_NO;
        return MHD_YES;
    }
    // The answer went out before the body was read; what still arrives is marked as taken and
    // thrown away.
    if (x->answered) {
        *size = 0;
        return MHD_YES;
    }
    // Body bytes here would come from a request that declared none, and end the connection.
    if (x->ready) return *size == 0 && send(connection, *x, false) ? MHD_YES : MHD_NO;
    if (*size != 0) {
        // Past the limits in a chunked body the library takes no answer:
        // the connection is cut, and the log says why.
        if (x->req.body.size() + *size > server::kMaxBodyBytes) {
            sendError(x->res, 413, statusMessage(413));
            return MHD_NO;
        }
        if (std::chrono::steady_clock::now() - x->started > std::chrono::seconds(kRequestSeconds)) {
            sendError(x->res, 408, statusMessage(408));
            return MHD_NO;
        }
        // Setting *size to 0 afterwards tells the library that the whole piece was taken;
        // otherwise it would offer the rest again.
        x->req.body.append(data, *size);
        *size = 0;
        return MHD_YES;
    }
    // Reached when the body is complete. The replay runs right here in the loop's thread, so that
    // loop's other connections wait until it is done.
    submitRun(world, x->req, x->res);
    return send(connection, *x, false) ? MHD_YES : MHD_NO;
}

// What this returns is the `*context` that onRequest and onCompleted receive. It runs before the
// headers are read, so even a request that never completes them has an Exchange to log;
// onCompleted deletes it.
void* onRequestLine(void*, const char*, MHD_Connection*) { return new Exchange(); }

// Every byte outside blank to tilde becomes '?', so a line break cannot start a second log line.
// This goes byte by byte: a letter of two bytes in UTF-8 gives two marks.
std::string printable(const std::string& text, std::size_t most) {
    std::string out = text.substr(0, most);
    for (char& c : out) {
        if (c < ' ' || c > '~') c = '?';
    }
    return out;
}

void logRequest(const Exchange& x, MHD_RequestTerminationCode how) {
    // The address and what was asked; never a name, a body or a query.
    const std::size_t size =
        x.res.fileSize != 0 ? static_cast<std::size_t>(x.res.fileSize) : x.res.body.size();
    const char* ended = how == MHD_REQUEST_TERMINATED_COMPLETED_OK          ? ""
                        : how == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED     ? " (timed out)"
                        : how == MHD_REQUEST_TERMINATED_CLIENT_ABORT        ? " (client left)"
                        : how == MHD_REQUEST_TERMINATED_READ_ERROR          ? " (unreadable)"
                        : how == MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN     ? " (shutting down)"
                                                                            : " (failed)";
    // A status of 0 means that no answer was queued and none had been decided. A refusal that
    // could not be sent, as a 413 in the middle of a chunked body, still shows its own status,
    // because it is no longer the default 200.
    std::printf("%s %s %s %s %d %zu%s\n", timestamp().c_str(), x.req.remote_addr.c_str(),
                printable(x.req.method, 16).c_str(), printable(x.req.path, 200).c_str(),
                x.answered || x.res.status != 200 ? x.res.status : 0, size, ended);
    std::fflush(stdout);
}

void onCompleted(void*, MHD_Connection* connection, void** context, MHD_RequestTerminationCode how) {
    // Marked first, so that the next request's 20 seconds start here on a connection kept open.
    slowWatch.requestDone(connection);
    auto* x = static_cast<Exchange*>(*context);
    if (x == nullptr) return;
    if (!x->begun) {
        // Dropped before its headers were whole: too large, too slow or cut.
        Address address;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        x->req.remote_addr = peerAddress(info ? info->client_addr : nullptr, address) ? address.text : "?";
        x->req.method = "-";
        x->req.path = "-";
    }
    logRequest(*x, how);
    // Only a file that send() never handed over is still here; one it did hand over has left -1.
    if (x->res.file >= 0) ::close(x->res.file);
    delete x;
    *context = nullptr;
}

// Answers go out as soon as they are written, not after the client's
// delayed acknowledgement.
void onConnection(void*, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    // Called both when a connection opens and when it closes, and the closing call comes while the
    // descriptor is still the connection's own.
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) return slowWatch.closed(connection);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr) return;
    const int one = 1;
    ::setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Address address;
    const MHD_ConnectionInfo* peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    slowWatch.opened(connection, info->connect_fd,
                     peerAddress(peer ? peer->client_addr : nullptr, address) ? address.text : "?");
}

// The library's own messages, with nothing a client sent able to forge a line.
void onLibraryMessage(void*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    // Trailing line ends go first, since printable() would turn each into a '?'. vsnprintf cuts a
    // longer message at 511 characters and always ends it.
    for (std::size_t n = std::strlen(text); n > 0 && text[n - 1] == '\n'; --n) text[n - 1] = '\0';
    std::fprintf(stderr, "vantrelle-server: http: %s\n", printable(text, sizeof text).c_str());
}

// The library takes the path and query as they came; decodeUrl decodes them
// where a control byte can be refused.
std::size_t keepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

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
        // The default folder is looked for and made only when no database was named, so a server
        // given --sqlite or --postgresql needs neither HOME nor XDG_DATA_HOME.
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
    // The same rule as World::today(), written out because the World is built only after the store
    // has been through identifyOpenRuns.
    const std::int64_t startDay =
        settings.fixedDay >= 0 ? settings.fixedDay : dayOfUnixTime(std::time(nullptr));
    // Done before the port is opened, so no request meets the store until this has succeeded; a
    // failure ends the start.
    if (!server::identifyOpenRuns(*store, startDay, replayed, error)) {
        std::fprintf(stderr, "vantrelle-server: %s: %s\n", where.c_str(), error.c_str());
        return 1;
    }
    // Notes that are not empty are added to the line that says where the server is serving.
    for (const std::string& note : {store->openingNote(), replayed}) {
        if (!note.empty()) where += "; " + note;
    }
    if (!settings.site.empty()) {
        struct stat info {};
        // Checked at the start so that a mistyped folder is reported here, and not as a 404 for
        // every page.
        if (::stat(settings.site.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "vantrelle-server: no folder %s to serve\n", settings.site.c_str());
            return 1;
        }
    }
    // Takes the store over: the local `store` is empty from here on.
    World world(settings, std::move(store));

    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(settings.port);
    // A name may stand for several addresses; the first one found is used. The port is passed as
    // text that must be a number, so no service names are looked up.
    if (::getaddrinfo(settings.listen.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
        std::fprintf(stderr, "vantrelle-server: cannot listen on %s port %d: no such address\n",
                     settings.listen.c_str(), settings.port);
        return 1;
    }
    // Copied out because the list is freed next. sockaddr_storage is large enough for either
    // family.
    sockaddr_storage bindTo{};
    std::memcpy(&bindTo, found->ai_addr, found->ai_addrlen);
    const bool ipv6 = found->ai_family == AF_INET6;
    ::freeaddrinfo(found);

    // Enough descriptors for every connection, the database and site files.
    rlimit files{};
    // Raises the soft limit to 1064 where it is lower, as far as the hard limit allows. A failure
    // is passed over: the server then runs with fewer descriptors.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kMaxConnections + 64) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, kMaxConnections + 64);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // The signals are waited for below; the library's threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the daemon and the watch start. A thread without this mask could be handed
    // the signal, whose default action ends the process before anything is stopped in order.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the client has closed would otherwise kill the whole server;
    // ignored, it is just an error of that one write.
    std::signal(SIGPIPE, SIG_IGN);

    // A proxy's connections all come from one address: its own limits apply there.
    const unsigned perAddress = settings.behindProxy ? 0 : kConnectionsPerAddress;
    // The options are variable arguments: each is followed by its own values, which must have the
    // exact types the library expects, and MHD_OPTION_END closes the list. The port argument is 0
    // because the bound address already holds it. A per-address limit of 0 means none.
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG | (ipv6 ? MHD_USE_IPv6 : 0),
        0, nullptr, nullptr, &onRequest, &world,
        MHD_OPTION_EXTERNAL_LOGGER, &onLibraryMessage, nullptr,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&bindTo),
        MHD_OPTION_LISTENING_ADDRESS_REUSE, 1U,
        MHD_OPTION_THREAD_POOL_SIZE, loopThreads(),
        MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, perAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, kListenBacklog,
        MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_URI_LOG_CALLBACK, &onRequestLine, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, nullptr,
        MHD_OPTION_NOTIFY_CONNECTION, &onConnection, nullptr,
        MHD_OPTION_UNESCAPE_CALLBACK, &keepEscapes, nullptr,
        MHD_OPTION_END);
    if (daemon == nullptr) {
        std::fprintf(stderr, "vantrelle-server: cannot listen on %s port %d\n",
                     settings.listen.c_str(), settings.port);
        return 1;
    }
    // With --port 0 the system picks the port, so it is asked back here for the line below.
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    if (bound != nullptr) settings.port = bound->port;
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1" is
    // shown as [::1]:8080.
    const bool bracket = settings.listen.find(':') != std::string::npos;
    std::printf("vantrelle-server: serving on http://%s%s%s:%d/ with %s\n", bracket ? "[" : "",
                settings.listen.c_str(), bracket ? "]" : "", settings.port, where.c_str());
    // Output to a pipe or file is buffered, so without this a program waiting for the line to
    // learn the port would not see it.
    std::fflush(stdout);
    // Connections accepted before this are not missed: the callbacks enter them in the map whether
    // or not the thread runs yet.
    slowWatch.start();
    int signal = 0;
    // Sleeps until SIGINT or SIGTERM; both are blocked, so they wait here instead of ending the
    // process.
    sigwait(&stopSignals, &signal);
    // The watch ends first, so it shuts nothing while the daemon closes its connections. Stopping
    // the daemon still calls onCompleted and onConnection, which need `world` and slowWatch; both
    // outlive it.
    slowWatch.stop();
    MHD_stop_daemon(daemon);
    return 0;
}
