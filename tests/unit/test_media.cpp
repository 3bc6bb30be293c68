// The nine pictures under Media/Graphic, checked the way the game reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/texts.h"
#include "platform/image.h"
#include "play/placement.h"

namespace {

constexpr int kMaxTiles = 24;

struct SheetCase {
    const char* file;
    int tileW;
    int tileH;
    int perRow;
    int total;
    bool opaque;              // drawn with transparency off, or filled on purpose
    std::uint32_t undrawn;    // bit i: tile i is never drawn by the game
    int framesPerGroup;       // animation loops of this many tiles that must not stand still
};

// player: tiles 3, 7, 11, 15 are standing poses the game never draws.
// Ballet: only tile 0 is the hit marker.
const SheetCase kSheets[] = {
    {"Seed.png", 64, 64, 3, 3, true, 0u, 0},
    {"myTower.png", 48, 64, 4, 24, false, 0u, 4},
    {"enemy.png", 48, 64, 4, 4, false, 0u, 4},
    {"player.png", 48, 64, 8, 16, false, (1u << 3) | (1u << 7) | (1u << 11) | (1u << 15), 0},
    {"trap.png", 48, 48, 3, 3, false, 0u, 0},
    {"Ballet.png", 16, 16, 2, 4, false, 0xEu, 0},
    {"effect.png", 48, 64, 1, 1, false, 0u, 0},
    {"blind.png", 32, 24, 1, 1, false, 0u, 0},
    {"Select.png", 800, 600, 1, 1, true, 0u, 0},
};

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel at(const platform::Image& img, int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool isKey(Pixel p) { return p.r == 0 && p.g == 250 && p.b == 0; }

struct TileCount {
    int key = 0;
    int visible = 0;
    int translucent = 0;
};

TileCount countTile(const platform::Image& img, const platform::TileRect& t) {
    TileCount c;
    for (int y = t.y; y < t.y + t.height; ++y) {
        for (int x = t.x; x < t.x + t.width; ++x) {
            Pixel p = at(img, x, y);
            if (p.a != 255) ++c.translucent;
            if (isKey(p)) {
                ++c.key;
            } else {
                ++c.visible;
            }
        }
    }
    return c;
}

bool sameRegion(const platform::Image& img, const platform::TileRect& a,
                const platform::TileRect& b) {
    for (int y = 0; y < a.height && y < b.height; ++y) {
        for (int x = 0; x < a.width && x < b.width; ++x) {
            if (std::memcmp(&img.rgba[((std::size_t)(a.y + y) * img.width + a.x + x) * 4],
                            &img.rgba[((std::size_t)(b.y + y) * img.width + b.x + x) * 4],
                            4) != 0) {
                return false;
            }
        }
    }
    return true;
}

// The build-choice hit cells, as the placement tells them apart.
std::vector<platform::TileRect> selectCells() {
    const int xs[] = {kCellColumnStarts[0], kCellColumnStarts[1], kCellColumnStarts[2], 800};
    const int ys[] = {kCellRowStarts[0], kCellRowStarts[1], kCellRowStarts[2], 600};
    std::vector<platform::TileRect> cells;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            cells.push_back({xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r]});
        }
    }
    return cells;
}

TEST(Media, EverySheetFitsItsGridAndDrawsWhatTheGameShows) {
    for (const SheetCase& sc : kSheets) {
        SCOPED_TRACE(sc.file);
        const std::string path = std::string(VANTRELLE_SOURCE_DIR) + "/Media/Graphic/" + sc.file;
        platform::Image img;
        ASSERT_TRUE(platform::decodePngFile(path.c_str(), img));

        const int rows = (sc.total + sc.perRow - 1) / sc.perRow;
        EXPECT_EQ(img.width, sc.perRow * sc.tileW);
        EXPECT_EQ(img.height, rows * sc.tileH);
        platform::TileRect tiles[kMaxTiles];
        ASSERT_TRUE(platform::cutTiles(img.width, img.height, sc.total, sc.perRow, sc.tileW,
                                       sc.tileH, tiles));

        for (int i = 0; i < sc.total; ++i) {
            SCOPED_TRACE("tile " + std::to_string(i));
            // Full-size tiles only: a short one would mean the grid is off.
            EXPECT_EQ(tiles[i].width, sc.tileW);
            EXPECT_EQ(tiles[i].height, sc.tileH);
            const TileCount c = countTile(img, tiles[i]);
            // The key works on colour alone, so every pixel must be opaque.
            EXPECT_EQ(c.translucent, 0);
            if (sc.opaque) {
                EXPECT_EQ(c.key, 0) << "key colour would show as bright green";
                continue;
            }
            if (sc.undrawn & (1u << i)) continue;
            // A drawn sprite needs a silhouette of some size and a keyed surround;
            // without the key it would be stamped as a solid box.
            const int area = tiles[i].width * tiles[i].height;
            EXPECT_GT(c.visible, area / 10);
            EXPECT_GT(c.key, area / 10);
        }
        // Tile 0 is the one every caller is sure to draw, undrawn flags or not.
        EXPECT_GT(countTile(img, tiles[0]).visible, 0);

        if (sc.framesPerGroup > 0) {
            for (int g = 0; g + sc.framesPerGroup <= sc.total; g += sc.framesPerGroup) {
                bool moves = false;
                for (int f = 1; f < sc.framesPerGroup; ++f) {
                    moves = moves || !sameRegion(img, tiles[g], tiles[g + f]);
                }
                EXPECT_TRUE(moves) << "animation starting at tile " << g << " stands still";
            }
        }

        if (std::string(sc.file) == "Seed.png") {
            // Any random mix must be seamless: all ground tiles share their outer ring.
            for (int i = 1; i < sc.total; ++i) {
                for (int k = 0; k < sc.tileW; ++k) {
                    const int edge[4][2] = {{k, 0}, {k, sc.tileH - 1}, {0, k}, {sc.tileW - 1, k}};
                    for (const auto& e : edge) {
                        Pixel a = at(img, tiles[0].x + e[0], tiles[0].y + e[1]);
                        Pixel b = at(img, tiles[i].x + e[0], tiles[i].y + e[1]);
                        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b)
                            << "ground tile " << i << " edge at " << e[0] << "," << e[1];
                    }
                }
            }
        }

    }
}

// Every language the game has draws its own build-choice picture: an opaque
// 800 x 600 picture whose nine cells differ, and not another language's.
TEST(Media, EveryLanguageHasItsBuildChoicePicture) {
    std::vector<platform::Image> pictures;
    for (int i = 0; i < kLanguageCount; ++i) {
        const LanguageCatalogue& language = kLanguages[i];
        SCOPED_TRACE(language.code);
        const std::string path =
            std::string(VANTRELLE_SOURCE_DIR) + "/Media/Graphic/" + language.buildChoiceFile;
        platform::Image img;
        ASSERT_TRUE(platform::decodePngFile(path.c_str(), img)) << path;
        ASSERT_EQ(img.width, 800);
        ASSERT_EQ(img.height, 600);
        const platform::TileRect whole = {0, 0, 800, 600};
        const TileCount c = countTile(img, whole);
        EXPECT_EQ(c.key, 0) << "key colour would show as bright green";
        EXPECT_EQ(c.translucent, 0);
        const std::vector<platform::TileRect> cells = selectCells();
        for (int a = 0; a < 9; ++a) {
            for (int b = a + 1; b < 9; ++b) {
                EXPECT_FALSE(sameRegion(img, cells[a], cells[b]))
                    << "cells " << a << " and " << b << " look alike";
            }
        }
        for (std::size_t other = 0; other < pictures.size(); ++other) {
            EXPECT_NE(pictures[other].rgba, img.rgba)
                << "the same picture as " << kLanguages[other].code << "'s";
        }
        pictures.push_back(img);
    }
    EXPECT_EQ(std::string(kLanguages[0].buildChoiceFile), "Select.png");
}

}  // namespace
