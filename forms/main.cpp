// The program: the application object with its title and help file, the main window as the main
// form, and the message loop. Creating the main window starts the program; closing it ends it.
#include "forms/commandline.h"
#include "forms/mainwindow.h"

int main(int argc, char** argv) {
  if (const int rc = HandleCommandLine(argc, argv, stdout, stderr); rc >= 0) return rc;
  TApplication app(argc, argv);
  app.Title = QStringLiteral("Quembo Diplom");
  app.HelpFile = QStringLiteral("Zertano.hlp");
  app.setApplicationName(app.Title);
  UseDesktopEntry();
  auto* window = new Tdiplomhauptwin;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  return app.exec();
}
