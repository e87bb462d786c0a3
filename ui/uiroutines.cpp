/*
 * Shows modal message boxes over the active window, with German captions and button texts, and
 * opens a web page in the system's browser only when its address equals one of two fixed ones.
 */
#include "ui/uiroutines.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

// The answer comes from the clicked button, and Escape picks No, so any answer but Yes returns
// false.
bool AskYesNo(const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), text, QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setObjectName("AskYesNo");
  QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void ShowInfo(const QString& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text,
                  QMessageBox::NoButton, QApplication::activeWindow());
  box.setObjectName("ShowInfo");
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

const char* const ProductAddress = "https://www.quembo.example/diplom/";
const char* const PublisherAddress = "https://www.varnok.example/diplome/";

bool OpenLink(const QString& address) {
  // The address must equal one of the two constants exactly; strict URL parsing follows, and the
  // result is what openUrl reports.
  if (address != QLatin1String(ProductAddress) && address != QLatin1String(PublisherAddress))
    return false;
  return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}
