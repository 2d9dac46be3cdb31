#pragma once
// What the version window reads of the card reader/writer control. The
// program registers the control's factory at start (useControlVersions);
// without one the window shows placeholders.
#include <QString>

#include <functional>
#include <memory>

namespace mk {

class VersionSource {
public:
    virtual ~VersionSource() = default;
    // The window's instance polls nothing and starts no standby guard.
    virtual void setEnabled(bool on) = 0;
    virtual void setDozeward(bool on) = 0;
    virtual QString MyVersion() = 0;
    virtual QString PldCpuVersion() = 0;   // "-.--" when no reader answers
    virtual QString DriverVersion() = 0;   // "" when no driver is found
};

using VersionSourceFactory = std::function<std::unique_ptr<VersionSource>()>;
void setVersionSourceFactory(VersionSourceFactory factory);
std::unique_ptr<VersionSource> createVersionSource();
// Registers the factory over the control library Pld_MkEnl.
void useControlVersions();

} // namespace mk
