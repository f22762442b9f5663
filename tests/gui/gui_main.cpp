// The GUI tests share one QApplication on Qt's offscreen platform unless told
// otherwise, so they run without a display.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt wants a runtime folder; one made here goes when the tests end.
  std::string made;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    std::string folder = "/tmp/rovanta-gui-XXXXXX";
    if (mkdtemp(folder.data())) {
      qputenv("XDG_RUNTIME_DIR", folder.c_str());
      made = folder;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  int status;
  {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  if (!made.empty()) std::filesystem::remove_all(made, ignored);
  return status;
}
