#include "ControlVersions.h"

#include "Pld_MkEnl.h"

namespace mk {
namespace {

// The version window's own instance of the card reader/writer control.
class ControlVersionSource : public VersionSource {
public:
    void setEnabled(bool on) override { m_control.setEnabled(on); }
    void setDozeward(bool on) override { m_control.setDozeward(on); }
    QString MyVersion() override { return m_control.MyVersion(); }
    QString PldCpuVersion() override { return m_control.PldCpuVersion(); }
    QString DriverVersion() override { return m_control.DriverVersion(); }

private:
    Pld_MkEnl m_control;
};

} // namespace

void useControlVersions()
{
    setVersionSourceFactory([] { return std::make_unique<ControlVersionSource>(); });
}

} // namespace mk
