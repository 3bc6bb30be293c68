// Font resolution on this machine's installed faces: the game's Windows face
// names must land on a face that draws every character the game shows, at
// the size the game asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/sdl/font_lookup.h"

namespace {

const char* const kGameTexts[] = {
    "設置フェイズを終了しますか？",
    "ここにオブジェクトを設置しますか？",
    "はい",
    "いいえ",
    "オブジェクトが建築されました。",
    "このオブジェクトはこれ以上設置不可です",
    "お金が足りません。",
    "マウスの真ん中でスコア画面",
    "データが破損しています。",
    "エラーです。左クリックで戻ります。",
    "新スコアです！おめでとうございます！",
    "SCORE Money EnemySlain ES 0123456789 % , -",
};

struct Request {
    const char* face;
    int thickness;
};

// The game's two names, an English spelling, and an installed Latin face
// that fontconfig ranks first unless coverage is checked.
const Request kRequests[] = {
    {"HGｺﾞｼｯｸM", 1},
    {"ＭＳ ゴシック", 6},
    {"MS Gothic", 6},
    {"DejaVu Sans", 1},
};

TEST(FontLookup, GameFacesDrawEveryCharacterOfTheGamesTexts) {
    for (const Request& request : kRequests) {
        platform::FontFile file;
        ASSERT_TRUE(platform::findFontFile(request.face, request.thickness, file))
            << request.face;
        EXPECT_TRUE(file.drawsJapanese) << request.face << " -> " << file.path;
        for (const char* text : kGameTexts) {
            const std::uint32_t missing = platform::firstMissingGlyph(file, text);
            EXPECT_EQ(missing, 0U) << request.face << " -> " << file.path << " lacks U+"
                                   << std::hex << missing << " of \"" << text << "\"";
        }
    }
}

TEST(FontLookup, SizeIsTheLineHeightInPixels) {
    platform::FontFile file;
    ASSERT_TRUE(platform::findFontFile("HGｺﾞｼｯｸM", 1, file));
    for (int size : {16, 30, 40}) {
        const int points = platform::pointSizeForHeight(file, size);
        ASSERT_GT(points, 0) << size;
        EXPECT_EQ(platform::lineHeightAt(file, points), size) << file.path << " at " << points;
    }
}

TEST(FontLookup, UnopenableFileIsReportedNotCrashed) {
    platform::FontFile file;
    std::strcpy(file.path, "/nonexistent/font.ttf");
    EXPECT_EQ(platform::pointSizeForHeight(file, 30), 0);
    EXPECT_EQ(platform::firstMissingGlyph(file, "a"), 0xFFFFFFFFU);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        const char* text;
        std::uint32_t expected[4];  // up to the end of the text
    };
    const Case cases[] = {
        {"A\xC3\xA9", {0x41, 0xE9}},
        {"\xE8\xA8\xAD\xEF\xBC\x81", {0x8A2D, 0xFF01}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},            // overlong '/'
        {"\xE3\x81", {0xFFFD, 0xFFFD}},            // cut short at the end
        {"\xE3\x81Z", {0xFFFD, 0xFFFD, 0x5A}},     // cut short before ASCII
        {"\x80" "a", {0xFFFD, 0x61}},              // stray continuation byte
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        int i = 0;
        while (*p != '\0') {
            ASSERT_LT(i, 4) << "too many characters from " << c.text;
            EXPECT_EQ(platform::nextCodePoint(p), c.expected[i]) << "character " << i;
            ++i;
        }
        EXPECT_TRUE(i == 4 || c.expected[i] == 0) << "too few characters";
    }
}

}  // namespace
