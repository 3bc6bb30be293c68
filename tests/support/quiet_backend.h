// A backend that opens at once, shows nothing, hears nothing and draws
// nothing: a test's own backend overrides only what it is about.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace test {

class QuietBackend : public platform::Backend {
public:
    bool open(const platform::WindowSpec&) override { return true; }
    void close() override {}
    int present() override { return 0; }
    void clear(platform::Colour) override {}
    int processMessages() override { return 0; }
    std::uint32_t randomSeed() override { return 1; }
    int mouseButtons() override { return 0; }
    void mousePosition(int&, int&) override {}
    void addSheet(const platform::Image&, platform::Colour) override {}
    void drawImage(const platform::ImageRef&, int, int, bool) override {}
    void drawImageCentred(const platform::ImageRef&, int, int, double, bool) override {}
    void fillCircle(int, int, int, platform::Colour) override {}
    platform::Handle createFont(const char*, int, int) override { return -1; }
    bool isFont(platform::Handle) const override { return false; }
    void drawText(int, int, const char*, platform::Colour, platform::Handle) override {}
};

}  // namespace test
