// Runs the widget tests inside one application object (offscreen when QT_QPA_PLATFORM says so).
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "ui/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The settings the windows keep (the file dialogs' folders) go to a folder of the tests, never
  // into the user's own.
  QStandardPaths::setTestModeEnabled(true);
  TApplication app(argc, argv);
  app.Title = QStringLiteral("Quembo Diplom");
  return RUN_ALL_TESTS();
}
