// The replay script parser on arbitrary text: no memory error, no undefined
// behaviour, and an accepted script keeps within its stated ranges and reads
// back the same once written out again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/recording/backend.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::ScriptEntry> script;
    std::string error;
    if (!platform::parseScript(text, script, error)) {
        check(!error.empty());
        return 0;
    }
    std::int64_t total = 0;
    std::string again;
    for (const platform::ScriptEntry& entry : script) {
        check(entry.buttons >= 0 && entry.count > 0);
        total += entry.count;
        check(total <= platform::kMaxScriptFrames);
        again += std::to_string(entry.buttons) + " " + std::to_string(entry.x) + " " +
                 std::to_string(entry.y) + " " + std::to_string(entry.count) + "\n";
    }
    std::vector<platform::ScriptEntry> reread;
    check(platform::parseScript(again, reread, error));
    check(reread.size() == script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        check(reread[i].buttons == script[i].buttons && reread[i].x == script[i].x &&
              reread[i].y == script[i].y && reread[i].count == script[i].count);
    }
    return 0;
}
