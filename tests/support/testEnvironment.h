#pragma once

#include "controls/assets.h"

#include <QString>
#include <QTemporaryDir>

// Gives a test process its own home: HOME and the XDG folders point into a temporary folder,
// so documents, application data and logs of one test never touch the user's or another test's.
// Create it before QCoreApplication (use TW_TEST_MAIN below) so QStandardPaths sees it.
class TestEnvironment {
public:
    TestEnvironment();
    QString home() const { return m_home.path(); }
    QString documentsPath() const;
    // The asset files of the sources (icons, pictures), which widget tests draw with.
    static QString sourceAssetsDirectory();

private:
    QTemporaryDir m_home;
};

// Test mains that set up the TestEnvironment before the application object exists.
#define TW_TEST_MAIN_IMPL(TestObject, AppType, setUp)                                                        \
    int main(int argc, char **argv) {                                                                        \
        TestEnvironment environment;                                                                         \
        AppType app(argc, argv);                                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        setUp;                                                                                               \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
#define TW_TEST_GUILESS_MAIN(TestObject) TW_TEST_MAIN_IMPL(TestObject, QCoreApplication, (void)0)
#define TW_TEST_WIDGETS_MAIN(TestObject)                                                                     \
    TW_TEST_MAIN_IMPL(TestObject, QApplication,                                                              \
                      Assets::setDirectory(TestEnvironment::sourceAssetsDirectory()))
