// Shared main of every test executable: isolated folders first, then one QApplication for all
// tests (offscreen), then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

namespace gmtest {
void setUpIsolatedEnvironment();
}

int main(int argc, char** argv) {
    gmtest::setUpIsolatedEnvironment();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
