// The GUI tests share one QApplication on Qt's offscreen platform unless told
// otherwise, so they run without a display.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    std::string folder = "/tmp/rovanta-gui-XXXXXX";
    if (mkdtemp(folder.data())) qputenv("XDG_RUNTIME_DIR", folder.c_str());
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
