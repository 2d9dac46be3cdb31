#pragma once
// What the benchmarks that run the whole program share: the process set-up,
// the program as the user has it (the frame with every screen registered,
// the main menu in front, a fully populated set and a full card) and the
// steps of a road to a screen, through the window.
#include "common/testing/TestSupport.h"
#include "shell/tests/TestFolder.h"
#include "store/ui/QtUiPort.h"

#include <benchmark/benchmark.h>

#include <QKeyCombination>
#include <QString>

#include <memory>

class QWidget;

namespace mk {
class FormBase;
class Pld_MkEnl;
class frmMain;
class frmMenu;
} // namespace mk

namespace mk::bench {

// Reads the benchmark's arguments, takes the offscreen platform where there
// is no display, and writes Qt's messages to stderr, warnings marked. False
// on an argument it does not know.
bool initBenchProcess(int* argc, char** argv);

// The whole main of such a benchmark: the process set up, an application of
// type App named `name`, one World made for every benchmark (`current` while
// it lives), the benchmarks run.
template <class App, class World>
int benchMain(int argc, char** argv, char* name, World*& current)
{
    if (!initBenchProcess(&argc, argv))
        return 1;
    test::RuntimeDir runtime;
    int qargc = 1;
    char* qargv[] = {name, nullptr};
    App app(qargc, qargv);
    {
        World world;
        current = &world;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

// Boxes never wait for an answer: the default button is taken and the box is
// reported, since a road that asks something is not what is measured.
class BenchPort : public QtUiPort {
public:
    explicit BenchPort(const char* program) : m_program(program) {}
    int messageBox(const MsgBoxRequest& box) override;

private:
    const char* m_program;
};

// A card as an office has it: the registered data of the open set written
// as the card screen writes them, a one-minute message on every channel and
// the unit's program image on the last.
bool fillCard(Pld_MkEnl& control, const QString& folder);

// The program as the user has it, once start() has succeeded.
struct ProgramWorld {
    explicit ProgramWorld(const char* program) : program(program), port(program) {}
    ~ProgramWorld();
    ProgramWorld(const ProgramWorld&) = delete;
    ProgramWorld& operator=(const ProgramWorld&) = delete;

    // False, with the reason on stderr, when the program could not be set up.
    bool start();
    // The screen in front of the frame, if any.
    FormBase* front() const;

    const char* program;
    test::DataFolder folder;
    BenchPort port;
    std::unique_ptr<frmMain> frame;
    frmMenu* menu = nullptr;
};

// A step of the road to a screen: a click on a named control of the screen
// in front, or a key on the frame's window.
struct Step {
    QString control;  // object name in the front screen; empty for a key
    QKeyCombination key{};
};
inline Step click(const char* name) { return {QString::fromLatin1(name), {}}; }
inline Step key(QKeyCombination k) { return {QString(), k}; }

// A named child of `in` that is shown and enabled, else null.
QWidget* usableChild(QWidget* in, const QString& name);
// Carries out a step through the window; false when its control is not there.
bool perform(const ProgramWorld& world, const Step& s);

} // namespace mk::bench
