#pragma once
// A data folder for one test: a copy of the generated Master.dat and an
// empty CardInitial.dat in a temporary folder, set as gsAppPath.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace mk::test {

struct DataFolder {
    QTemporaryDir dir;
    QString path;  // with a trailing "/"
    explicit DataFolder(bool withFiles = true);
    QString file(const QString& name) const { return path + name; }
    void touch(const QString& name, const QByteArray& bytes = "x") const;
    // Runs SQL on the folder's Master.dat.
    void master(const QString& sqlText) const;
    QString option(const QString& item) const;
};

// The whole file; empty when it cannot be read.
QByteArray readAll(const QString& path);

} // namespace mk::test
