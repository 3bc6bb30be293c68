/*
 * Lists the runs that have no play, replays each recording through verifyRun and writes the
 * resulting play back run by run. The list holds only runs whose play is NULL, so a later start
 * passes over those already done.
 */
#include "server/startup.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "server/verify.h"

namespace server {

bool identifyOpenRuns(Store& store, std::int64_t today, std::string& note, std::string& error) {
    note.clear();
    std::vector<std::int64_t> ids;
    if (!store.runsWithoutPlay(today - 1, ids, error)) return false;
    if (ids.empty()) return true;
    const auto start = std::chrono::steady_clock::now();
    int copies = 0;
    // Ids come in ascending order, so the earliest of several equal runs takes the play itself.
    for (const std::int64_t id : ids) {
        std::string recording;
        if (!store.recordingOf(id, recording, error)) {
            if (error.empty()) continue;  // gone meanwhile
            return false;
        }
        const Verdict verdict = verifyRun(recording, today);
        if (!verdict.accepted) {
            // Stored by an older server under other rules: left without one.
            std::fprintf(stderr, "vantrelle-server: run %lld no longer replays (%s)\n",
                         static_cast<long long>(id), verdict.reason.c_str());
            // Its play stays NULL, so the next start tries it again while its day is open.
            continue;
        }
        Stored set = store.setPlay(id, verdict.play, error);
        if (set == Stored::duplicate) {
            ++copies;
            // The id keeps the mark unique within the day: if runs 5 and 9 match, 5 keeps the play
            // and 9 gets "copy 9".
            set = store.setPlay(id, "copy " + std::to_string(id), error);
        }
        if (set != Stored::stored) return false;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[160];
    std::snprintf(text, sizeof text,
                  "%zu earlier runs of the open days replayed in %.1f s, %d of them copies",
                  ids.size(), seconds, copies);
    note = text;
    return true;
}

}  // namespace server
