// A submission to the world table on arbitrary bytes: the body parser, the
// name rule and the checks of the recording. No memory error, no undefined
// behaviour; an accepted body writes back (jsonString) and reads the same;
// an accepted name never holds a character that could be markup.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scores/daily.h"
#include "server/submission.h"
#include "server/verify.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::int64_t kToday = 20803;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    server::Submission submission;
    std::string error;
    if (!server::parseSubmission(body, submission, error)) {
        check(!error.empty());
        return 0;
    }
    server::Submission again;
    check(server::parseSubmission("{\"recording\":" + server::jsonString(submission.recording) +
                                      ",\"name\":" + server::jsonString(submission.name) + "}",
                                  again, error));
    check(again.name == submission.name && again.recording == submission.recording);
    if (server::checkName(submission.name, error)) {
        check(submission.name.size() <= server::kMaxNameLength &&
              submission.name.find_first_of("<>&\"'\\") == std::string::npos);
    }
    const server::Verdict verdict = server::verifyRun(submission.recording, kToday);
    check(verdict.accepted != !verdict.reason.empty());
    if (verdict.accepted) {
        check(verdict.day == kToday || verdict.day == kToday - 1);
        check(verdict.frames <= server::kMaxRunFrames && verdict.runHash.size() == 64);
        check(verdict.score == verdict.enemiesSlain * 100LL + verdict.money);
    }
    return 0;
}
