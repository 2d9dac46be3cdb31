#pragma once
// A named control of a screen; a missing one fails the test.
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace mk::test {

template <typename T>
T* findNamed(const QObject* root, const QString& name)
{
    T* w = root ? root->findChild<T*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

} // namespace mk::test
