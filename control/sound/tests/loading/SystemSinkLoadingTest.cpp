// The sound output module is loaded when something is first played, not
// when a player is made: a process that never plays never maps Qt
// Multimedia. A binary of its own, since any other test may have played.
#include "sound/SystemSink.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

bool multimediaMapped() { return ::dlopen("libQt6Multimedia.so.6", RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(SystemSink, QtMultimediaIsLoadedAtTheFirstPlayOnly)
{
    ::setenv("PULSE_SERVER", "unix:/nonexistent/pulse-socket", 1);
    static int argc = 1;
    static char name[] = "sound_loading_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    ASSERT_FALSE(multimediaMapped());
    auto sink = mk::sound::makeSystemSink();
    const std::uint8_t b[4] = {};
    EXPECT_EQ(sink->write(b, 4), mk::sound::kSinkInvalidHandle);
    EXPECT_FALSE(sink->isOpen());
    EXPECT_FALSE(mk::sound::systemSinkLoaded());
    EXPECT_FALSE(multimediaMapped());

    // No sound device here: the open fails, but through the loaded output.
    const std::int32_t r = sink->open(8000);
    EXPECT_GT(r, 0);
    EXPECT_TRUE(mk::sound::systemSinkLoaded());
    EXPECT_TRUE(multimediaMapped());
    EXPECT_FALSE(sink->isOpen());
    EXPECT_EQ(sink->pause(), mk::sound::kSinkInvalidHandle);
}

} // namespace
