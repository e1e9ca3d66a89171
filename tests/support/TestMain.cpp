/*
 * Runs the tests under a QApplication when VELMORA_TEST_GUI is defined, otherwise under a
 * QCoreApplication.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/TestEnvironment.h"

#ifdef VELMORA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no application or display.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    velmora::test::isolateUserFolders();
    // Created after the folders are redirected, with GoogleTest's own options already removed from
    // argv.
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
