// gtest main with the QApplication that widget tests need, on the offscreen platform by default.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // PLEXARO_WINDOW_TEST_PLATFORM puts the tests on another platform than the one ctest gives
  // them: scripts/windows-test --windows-platform runs them on Qt's windows platform under Wine,
  // with that platform's own font engine, as the program meets it.
  if (qEnvironmentVariableIsSet("PLEXARO_WINDOW_TEST_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", qgetenv("PLEXARO_WINDOW_TEST_PLATFORM"));
  } else if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
