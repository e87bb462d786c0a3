// The help window: the program's own HTML help, one page per context number ("<number>.html")
// and a contents page ("index.html"), shown in a text browser.
#pragma once

#include <QTextBrowser>
#include <QWidget>

class THelpWindow : public QWidget {
  Q_OBJECT

 public:
  // Pages come from the folder; when it has no contents page, from the installed help folder or
  // the help folder of the build (FindHelpFolder).
  explicit THelpWindow(const QString& folder);

  // Shows and raises the window with the page of the context number; false if there is none.
  bool ShowContext(int context);
  // Shows the contents page.
  bool ShowContents();
  QTextBrowser* Browser() const { return browser_; }
  // The file name of the page shown, for example "700002001.html".
  QString CurrentPage() const;

 private:
  bool ShowPage(const QString& file);
  QString folder_;
  QTextBrowser* browser_;
};
