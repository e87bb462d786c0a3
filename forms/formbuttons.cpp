/*
 * Builds dialog buttons with fixed object names so other code can find them by name. A plain form
 * button never claims Enter, while the OK row makes OK the default and returns a horizontal layout
 * for the caller to place.
 */
#include "forms/formbuttons.h"

#include <QBoxLayout>
#include <QPushButton>

QPushButton* FormButton(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

OkCancelHelpRow MakeOkCancelHelpRow(QWidget* owner) {
  OkCancelHelpRow r{};
  r.Ok = new QPushButton(QStringLiteral("OK"), owner);
  r.Ok->setObjectName(QStringLiteral("btnok"));
  r.Ok->setDefault(true);
  r.Cancel = new QPushButton(QStringLiteral("Abbruch"), owner);
  r.Cancel->setObjectName(QStringLiteral("btnabbruch"));
  r.Help = new QPushButton(QStringLiteral("Hilfe"), owner);
  r.Help->setObjectName(QStringLiteral("btnhilfe"));
  // The layout is created without a parent and is owned only once the caller adds it to a layout
  // of the dialog.
  r.Row = new QHBoxLayout;
  r.Row->addWidget(r.Help);
  r.Row->addStretch();
  r.Row->addWidget(r.Ok);
  r.Row->addWidget(r.Cancel);
  return r;
}
