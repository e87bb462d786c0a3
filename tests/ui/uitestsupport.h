// Helpers for the widget tests: answering modal dialogs from inside their event loop, grabbing
// widgets to images.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs act on the next modal window that becomes active (polling from the event loop that the
// modal window runs). Gives up after five seconds.
inline void OnNextModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) act(modal);
  });
  timer->start(10);
}

// Keeps what the next message box tells the user in `told`, and closes the box.
inline void CatchMessage(QString& told) {
  OnNextModal([&told](QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) told = message->text();
    box->close();
  });
}

// The button of a window with the text, or null.
inline QAbstractButton* ButtonWithText(QWidget* w, const QString& text) {
  for (auto* b : w->findChildren<QAbstractButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// The widget as rendered, one image pixel per widget pixel.
inline QImage Snapshot(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The widget drawn at twice its size, as a screen of device pixel ratio 2 shows it: fonts and
// vector glyphs drawn anew, bitmaps scaled.
inline QImage Snapshot2x(QWidget* w) {
  QImage img(w->size() * 2, QImage::Format_RGB32);
  img.setDevicePixelRatio(2);
  img.fill(Qt::white);
  w->render(&img);
  return img;
}

inline QRgb Rgb(int r, int g, int b) {
  return qRgb(r, g, b);
}
