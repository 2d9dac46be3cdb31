#pragma once
// What the tests of the control surface and of the guard both need: waiting
// on the event loop and a temporary runtime folder.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace mk::test {

// Spins the event loop until `done` holds or `ms` pass; returns `done()`.
bool waitFor(const std::function<bool()>& done, int ms = 10000);

// Points XDG_RUNTIME_DIR of this process (and of the children it starts) at
// a fresh 0700 folder for the life of the object, so no real guard is touched.
class RuntimeDir {
public:
    RuntimeDir();
    ~RuntimeDir();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool hadOld_;
};

} // namespace mk::test
