#include "app/run_check.h"

#include <cstring>

#include "engine/frame.h"
#include "engine/sprites.h"
#include "play/battle.h"
#include "play/placement.h"
#include "play/play_state.h"
#include "play/result.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "scores/ranking.h"
#include "scores/sha256.h"

namespace {

// The fields some rule reads, in a fixed order. Left out: the animation
// counters (they step per draw, so idle frames move them), the facing and the
// strike effect (only drawn), the ground (drawn; it follows from the seed),
// and what an empty slot still holds (set afresh when the slot is used).
class RuleStateHash {
public:
    RuleStateHash() { sha256Start(hash_); }

    void add(const PlayState& state) {
        used_ = 0;
        const Player& p = state.player;
        put(p.x);
        put(p.y);
        put(p.attack);
        put(p.money);
        put(p.attackCooldown);
        put(p.blindTimer);
        put(p.enemiesSlain);
        put(p.sighted);
        for (const bool flag : p.supportFlags) put(flag);
        for (const auto& kind : state.towers) {
            for (const Tower& t : kind) {
                put(t.placed);
                if (!t.placed) continue;
                put(t.x);
                put(t.y);
                put(t.damage);
                put(t.kind);
                put(t.reloadTimer);
            }
        }
        for (const auto& kind : state.traps) {
            for (const Trap& t : kind) {
                put(t.placed);
                if (!t.placed) continue;
                put(t.x);
                put(t.y);
                put(t.kind);
            }
        }
        for (const Enemy& e : state.enemies) {
            put(e.alive);
            if (!e.alive) continue;
            put(e.x);
            put(e.y);
            put(e.hp);
            put(e.reward);
            put(e.stunTimer);
            put(e.contactTimer);
            put(e.slowTimer);
        }
        addFrameDigest();
    }

    void addSeed(std::uint32_t seed) { sha256Add(hash_, &seed, sizeof seed); }

    std::string hex() {
        unsigned char digest[32];
        sha256Finish(hash_, digest);
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (const unsigned char byte : digest) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        return text;
    }

private:
    // SHA-256 of every frame's bytes doubled the cost of checking a run, so a
    // frame is folded to 128 bits first, by two multiply-and-shift lanes over
    // its 8-byte words, and only those go into the SHA-256. Collisions are not
    // to be feared from players: a copy gives the same bytes whatever the fold.
    void addFrameDigest() {
        while (used_ % 8 != 0) buffer_[used_++] = 0;
        std::uint64_t a = 0x6a09e667f3bcc908ULL ^ used_, b = 0xbb67ae8584caa73bULL;
        for (std::size_t at = 0; at < used_; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, buffer_ + at, 8);
            a = (a ^ word) * 0x100000001b3ULL;
            a ^= a >> 29;
            b = ((b + word) ^ (b >> 31)) * 0x9e3779b97f4a7c15ULL;
        }
        const std::uint64_t digest[2] = {mix(a), mix(b ^ a)};
        sha256Add(hash_, digest, sizeof digest);
    }

    // MurmurHash3's finaliser: every input bit reaches every output bit.
    static std::uint64_t mix(std::uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return x;
    }

    // Bytes as this machine holds them: the identity is compared only with
    // ones worked out by the same server build's rules.
    template <typename T>
    void put(const T& value) {
        std::memcpy(buffer_ + used_, &value, sizeof value);
        used_ += sizeof value;
    }

    Sha256 hash_;
    // Every field of every slot at most, and the padding to a whole word.
    unsigned char buffer_[sizeof(PlayState) + 8] = {};
    std::size_t used_ = 0;
};

// The recording backend, with the rule state hashed at every frame pump
// while `watching`: a battle frame's pump sees the state the frame before
// left.
class BattleWatch final : public platform::Backend {
public:
    BattleWatch(platform::RecordingBackend& inner, RuleStateHash& hash)
        : inner_(inner), hash_(hash) {}

    bool watching = false;

    bool open(const platform::WindowSpec& window) override { return inner_.open(window); }
    void close() override { inner_.close(); }
    int present() override {
        if (watching) hash_.add(playState);
        return inner_.present();
    }
    void clear(platform::Colour background) override { inner_.clear(background); }
    int processMessages() override { return inner_.processMessages(); }
    std::uint32_t randomSeed() override { return inner_.randomSeed(); }
    int mouseButtons() override { return inner_.mouseButtons(); }
    void mousePosition(int& x, int& y) override { inner_.mousePosition(x, y); }
    void addSheet(const platform::Image& image, platform::Colour key) override {
        inner_.addSheet(image, key);
    }
    void drawImage(const platform::ImageRef& image, int x, int y, bool transparent) override {
        inner_.drawImage(image, x, y, transparent);
    }
    void drawImageCentred(const platform::ImageRef& image, int x, int y, double scale,
                          bool transparent) override {
        inner_.drawImageCentred(image, x, y, scale, transparent);
    }
    void fillCircle(int x, int y, int radius, platform::Colour colour) override {
        inner_.fillCircle(x, y, radius, colour);
    }
    platform::Handle createFont(const char* face, int size, int thickness) override {
        return inner_.createFont(face, size, thickness);
    }
    bool isFont(platform::Handle font) const override { return inner_.isFont(font); }
    void drawText(int x, int y, const char* text, platform::Colour colour,
                  platform::Handle font) override {
        inner_.drawText(x, y, text, colour, font);
    }

private:
    platform::RecordingBackend& inner_;
    RuleStateHash& hash_;
};

}  // namespace

FirstPlaythrough replayFirstPlaythrough(std::vector<platform::ScriptEntry> script,
                                        std::uint32_t seed) {
    platform::RecordingBackend backend(std::move(script), seed, nullptr, false);
    RuleStateHash play;
    play.addSeed(seed);
    BattleWatch watch(backend, play);
    platform::useBackend(&watch);
    platform::resetPlatform();
    inputTracker = {};
    spriteBank = {};
    playState = {};
    FirstPlaythrough result;
    if (platform::initialise() != 0) {
        platform::useBackend(nullptr);
        return result;
    }
    // The steps of runPlaythrough() up to the table. No picture is loaded:
    // the rules never look at one, and the score is all that is wanted.
    setUpPlayState(playState);
    runPlacementPhase(playState);
    // The battle's first pump sees the placement's outcome; the last frame's
    // state is taken after the loop, as the battle has a fixed length.
    watch.watching = true;
    runBattlePhase(playState);
    watch.watching = false;
    play.add(playState);
    const std::int64_t resultStart = backend.framesPumped();
    runResultScreen(playState);
    // Left by the middle click: the screen polled at least one frame, and its
    // last poll saw the click. Closed instead, the last poll saw none.
    result.completed = backend.framesPumped() > resultStart && mouseClicked(platform::kMouseMiddle);
    result.enemiesSlain = playState.player.enemiesSlain;
    result.money = playState.player.money;
    result.score = scoreOf(result.enemiesSlain, result.money);
    result.framesPlayed = backend.framesPumped();
    if (result.completed) result.play = play.hex();
    platform::shutdown();
    platform::useBackend(nullptr);
    return result;
}
