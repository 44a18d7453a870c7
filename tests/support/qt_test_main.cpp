// The main of every test that shows windows: a QApplication on Qt's
// offscreen platform unless another one is asked for, with a home of its
// own in the build tree, Quarnel's resources, the framework's message boxes
// and the file layer's pulse connected as in the program.
#include <gtest/gtest.h>
#include <QApplication>

#include "framework/busy.h"
#include "framework/msgbox.h"
#include "framework/resources.h"
#include "res/quarnel_resources.h"
#include "support/test_home.h"
#include "winfile/winfile.h"

int main(int argc, char** argv) {
  UseTestHome(QUARNEL_TEST_HOME);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  AfxSetResourceModule(&kQuarnelModule);
  SetMessageBoxService(&RealMessageBoxService());
  winfile::SetIoPulse(&AfxPumpWhileBusy);
  return RUN_ALL_TESTS();
}
