// Shows the gallery's windows and its popup menu; run it to look at the components.
#include "tools/gallery/gallery.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  app.Title = QStringLiteral("Diplome – Komponenten");
  Gallery g = BuildGallery();
  g.mainWindow->show();
  g.dialog->show();
  g.menu->popup(g.mainWindow->geometry().center());
  const int rc = app.exec();
  delete g.dialog;
  delete g.mainWindow;
  return rc;
}
