#include "shell/ui/ControlVersions.h"

#include "surface/loader/PldControl.h"

namespace mk {
namespace {

// The version window's own instance of the card reader/writer control.
class ControlVersionSource : public VersionSource {
public:
    explicit ControlVersionSource(PldControl* control) : m_control(control) {}
    void setEnabled(bool on) override { m_control->setEnabled(on); }
    void setDozeward(bool on) override { m_control->setDozeward(on); }
    QString MyVersion() override { return m_control->MyVersion(); }
    QString PldCpuVersion() override { return m_control->PldCpuVersion(); }
    QString DriverVersion() override { return m_control->DriverVersion(); }

private:
    std::unique_ptr<PldControl> m_control;
};

} // namespace

void useControlVersions()
{
    // The control library is loaded when the version window first opens;
    // without it the window shows its placeholders.
    setVersionSourceFactory([]() -> std::unique_ptr<VersionSource> {
        if (PldControl* control = createPldControl(nullptr))
            return std::make_unique<ControlVersionSource>(control);
        return nullptr;
    });
}

} // namespace mk
