#include "surface/tests/TestApp.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace mk::test {

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "surface_tests";
        static char* argv[] = {name, nullptr};
        // A guard the tests start must not talk to the machine's logind.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] auto* const appEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace

} // namespace mk::test
