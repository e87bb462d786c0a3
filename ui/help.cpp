/*
 * Shows the HTML help pages of one folder in a text browser inside a top-level window. Each show
 * call goes through ShowPage, which checks that the file exists before loading it and bringing the
 * window forward.
 */
#include "ui/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include "ui/helpfolder.h"

THelpWindow::THelpWindow(const QString& folder) : QWidget(nullptr), folder_(folder) {
  setObjectName("HelpWindow");
  // The folder passed in is kept only if it holds index.html; otherwise FindHelpFolder picks the
  // installed or build-tree folder.
  folder_ = FindHelpFolder(folder_, QCoreApplication::applicationDirPath());
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("HelpBrowser");
  browser_->setSearchPaths({folder_});
  browser_->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(640, 520);
  connect(browser_, &QTextBrowser::sourceChanged, this,
          [this] { setWindowTitle(QStringLiteral("Hilfe - ") + browser_->documentTitle()); });
}

bool THelpWindow::ShowPage(const QString& file) {
  const QString path = QDir(folder_).filePath(file);
  // A missing page leaves the window as it was, hidden or shown.
  if (!QFileInfo::exists(path)) return false;
  browser_->setSource(QUrl::fromLocalFile(path));
  show();
  raise();
  return true;
}

bool THelpWindow::ShowContext(int context) {
  return ShowPage(QString::number(context) + ".html");
}

bool THelpWindow::ShowContents() {
  return ShowPage("index.html");
}

QString THelpWindow::CurrentPage() const {
  return QFileInfo(browser_->source().toLocalFile()).fileName();
}
