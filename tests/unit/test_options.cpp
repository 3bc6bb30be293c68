// The command line: what each option sets, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

// One command line with its outcome. Only one of the last two fields is compared, depending on
// accepted, so refused rows carry a default Options and accepted rows an empty message.
struct Case {
    std::vector<const char*> args;  // after the program's name
    bool accepted;
    Options expected;     // when accepted
    std::string error;    // when refused
};

TEST(Options, TableOfCommandLines) {
    // Each expected value starts from the defaults and changes only what its options name, so the
    // comparison also catches an option that disturbs another field.
    const Options none;
    Options scale3;
    scale3.scale = 3;
    Options full2;
    full2.fullscreen = true;
    full2.scale = 2;
    Options help;
    help.help = true;
    Options version;
    version.version = true;
    Options recordWatch;
    recordWatch.record = "out.rec";
    recordWatch.watch = "in.rec";
    Options daily;
    daily.daily = true;
    Options english;
    english.language = "en";
    Options japanese;
    japanese.language = "ja";
    // A value may follow as the next word or after an equals sign, with the same result. The
    // messages do tell a missing value from an empty one: a bare --scale ends after the range,
    // while --scale= goes on to quote ''. Values must match exactly, which is why 02, 2x and EN
    // are refused.
    const Case cases[] = {
        {{}, true, none, ""},
        {{"--scale", "3"}, true, scale3, ""},
        {{"--scale=3"}, true, scale3, ""},
        {{"--fullscreen", "--scale", "2"}, true, full2, ""},
        {{"--help"}, true, help, ""},
        {{"--version"}, true, version, ""},
        {{"--watch", "in.rec", "--record=out.rec"}, true, recordWatch, ""},
        {{"--daily"}, true, daily, ""},
        {{"--daily=yes"}, false, none, "--daily takes no value"},
        {{"--language", "en"}, true, english, ""},
        {{"--language=ja"}, true, japanese, ""},
        {{"--language"}, false, none, "--language needs ja or en"},
        {{"--language", "fr"}, false, none, "--language needs ja or en, not 'fr'"},
        {{"--language", "EN"}, false, none, "--language needs ja or en, not 'EN'"},
        {{"--language="}, false, none, "--language needs ja or en, not ''"},
        {{"--language", "english"}, false, none, "--language needs ja or en, not 'english'"},
        {{"--record"}, false, none, "--record needs a file name"},
        {{"--watch="}, false, none, "--watch needs a file name, not ''"},
        {{"--scale", "0"}, false, none, "--scale needs a whole number from 1 to 4, not '0'"},
        {{"--scale", "5"}, false, none, "--scale needs a whole number from 1 to 4, not '5'"},
        {{"--scale", "-1"}, false, none, "--scale needs a whole number from 1 to 4, not '-1'"},
        {{"--scale", "2x"}, false, none, "--scale needs a whole number from 1 to 4, not '2x'"},
        {{"--scale", "02"}, false, none, "--scale needs a whole number from 1 to 4, not '02'"},
        {{"--scale="}, false, none, "--scale needs a whole number from 1 to 4, not ''"},
        {{"--scale"}, false, none, "--scale needs a whole number from 1 to 4"},
        {{"--fullscreen=yes"}, false, none, "--fullscreen takes no value"},
        {{"--sound"}, false, none, "unknown option '--sound'"},
        {{"-h"}, false, none, "unknown option '-h'"},
        {{"--helpme"}, false, none, "unknown option '--helpme'"},
        {{"game.sav"}, false, none, "unexpected argument 'game.sav'"},
        // Control characters are shown, not sent: the message stays one line
        // and no terminal escape reaches the terminal.
        {{"game\n.sav"}, false, none, "unexpected argument 'game\\x0a.sav'"},
        {{"--scale", "\x1b[2J"}, false, none,
         "--scale needs a whole number from 1 to 4, not '\\x1b[2J'"},
        // A bad word anywhere refuses the whole line, --help included.
        {{"--help", "--bogus"}, false, none, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        // The program's name takes the first slot, as in main. Unlike main's array, this one has
        // no null pointer after the last word, so the parser has to stop at the count.
        std::vector<const char*> argv = {"vantrelle"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string line;
        for (const char* a : c.args) line += std::string(" ") + a;
        Options got;
        // No accepted line can ask for 99, as the range ends at 4. It works for accepted lines
        // too: one without --scale must still end up with the default scale, not with this
        // leftover.
        got.scale = 99;  // must stay untouched on refusal
        // Starts out empty so that the assertion below can print it even when nothing was refused.
        char error[256] = "";
        const bool ok = parseOptions(static_cast<int>(argv.size()), argv.data(), got, error,
                                     sizeof error);
        // Stops the table at the first wrong verdict, since the checks that follow depend on which
        // way the line went.
        ASSERT_EQ(ok, c.accepted) << "vantrelle" << line << ": " << error;
        if (ok) {
            EXPECT_EQ(got.help, c.expected.help) << line;
            EXPECT_EQ(got.version, c.expected.version) << line;
            EXPECT_EQ(got.scale, c.expected.scale) << line;
            EXPECT_EQ(got.fullscreen, c.expected.fullscreen) << line;
            EXPECT_EQ(got.daily, c.expected.daily) << line;
            // The text is compared because comparing the pointers would compare addresses. A null
            // pointer means the option was not given and is turned into "-" first, as a
            // std::string must not be built from null.
            EXPECT_EQ(std::string(got.record ? got.record : "-"),
                      std::string(c.expected.record ? c.expected.record : "-")) << line;
            EXPECT_EQ(std::string(got.watch ? got.watch : "-"),
                      std::string(c.expected.watch ? c.expected.watch : "-")) << line;
            EXPECT_EQ(std::string(got.language ? got.language : "-"),
                      std::string(c.expected.language ? c.expected.language : "-")) << line;
        } else {
            // The whole message is compared, so any change of wording in the parser needs the same
            // change in the table.
            EXPECT_EQ(std::string(error), c.error) << line;
            EXPECT_EQ(got.scale, 99) << line << ": a refused line changed the options";
        }
    }
}

}  // namespace
