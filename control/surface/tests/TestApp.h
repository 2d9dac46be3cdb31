#pragma once
// The application object of the surface tests, and waiting on its loop.
#include <QTemporaryDir>
#include <functional>

namespace mk::test {

bool waitFor(const std::function<bool()>& done, int ms = 10000);

// XDG_RUNTIME_DIR of this process and its children points at a fresh 0700
// folder for the life of the object, so no real guard is touched.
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
