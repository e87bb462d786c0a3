#include "ui/forms.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "base/convert.h"
#include "ui/help.h"
#include "ui/qtbridge.h"

namespace {

// What a dialog and the main window share: background colour, font, centring, the help key.
void PaintFormColor(QWidget* form, TColor c) {
  QPalette pal = form->palette();
  pal.setColor(QPalette::Window, ToQColor(c));
  form->setPalette(pal);
}

void SetFont(QWidget* form, const QString& family, int pointSize, bool bold) {
  QFont f(family, pointSize);
  f.setBold(bold);
  form->setFont(f);
}

void CenterOnScreen(QWidget* form) {
  const QScreen* screen = form->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = form->frameGeometry().size();
  form->move(area.left() + (area.width() - size.width()) / 2,
             area.top() + (area.height() - size.height()) / 2);
}

// F1 shows the form's help page; true when the key was taken.
bool HandleHelpKey(const QKeyEvent* e, int helpContext) {
  if (e->key() != Qt::Key_F1 || helpContext == 0 || TApplication::Instance() == nullptr) {
    return false;
  }
  TApplication::Instance()->HelpContext(helpContext);
  return true;
}

}  // namespace

TForm::TForm(QWidget* owner, const QString& name) : QDialog(owner) {
  setObjectName(name);
  setAutoFillBackground(true);
  SetColor(clBtnFace);
}

void TForm::SetModalResult(int r) {
  modalResult_ = r;
  if (r != mrNone) QTimer::singleShot(0, this, [this] { CloseIfResult(); });
}

void TForm::CloseIfResult() {
  if (modalResult_ != mrNone && isVisible()) done(modalResult_);
}

int TForm::ShowModal() {
  modalResult_ = mrNone;
  exec();
  return modalResult_;
}

void TForm::SetColor(TColor c) {
  color_ = c;
  PaintFormColor(this, c);
}

void TForm::SetFormFont(const QString& family, int pointSize, bool bold) {
  SetFont(this, family, pointSize, bold);
}

void TForm::resizeEvent(QResizeEvent*) {
  ArrangeAligned(this);
  if (OnResize) OnResize();
}

void TForm::showEvent(QShowEvent*) {
  if (ScreenCenter) CenterOnScreen(this);
}

void TForm::keyPressEvent(QKeyEvent* e) {
  if (HandleHelpKey(e, HelpContext)) return;
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    for (auto* b : findChildren<TButton*>()) {
      if (b->Cancel && b->isVisible() && b->isEnabled()) {
        b->click();
        return;
      }
    }
    SetModalResult(mrCancel);
    return;
  }
  QDialog::keyPressEvent(e);
}

void TForm::closeEvent(QCloseEvent* e) {
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  QDialog::closeEvent(e);
}

// ---- TMainForm ----

TMainForm::TMainForm(QWidget* owner, const QString& name) : QWidget(owner, Qt::Window) {
  setObjectName(name);
  setAutoFillBackground(true);
  SetColor(clBtnFace);
}

void TMainForm::SetColor(TColor c) {
  color_ = c;
  PaintFormColor(this, c);
}

void TMainForm::SetFormFont(const QString& family, int pointSize, bool bold) {
  SetFont(this, family, pointSize, bold);
}

void TMainForm::resizeEvent(QResizeEvent*) {
  ArrangeAligned(this);
  if (OnResize) OnResize();
}

void TMainForm::showEvent(QShowEvent*) {
  if (ScreenCenter) CenterOnScreen(this);
}

void TMainForm::keyPressEvent(QKeyEvent* e) {
  if (HandleHelpKey(e, HelpContext)) return;
  QWidget::keyPressEvent(e);
}

// ---- TApplication ----

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() {
  delete help_.data();
}

TApplication* TApplication::Instance() {
  return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

bool TApplication::HelpCommand(int command, int data) {
  if (command == HELP_QUIT) {
    if (help_) help_->close();
    return true;
  }
  if (!help_) {
    const QString base =
        HelpFile.isEmpty() ? QDir::currentPath() : QFileInfo(HelpFile).absolutePath();
    const QString folder = base + "/help";
    help_ = new THelpWindow(folder);
  }
  if (command == HELP_TAB) return help_->ShowContents();
  if (command == HELP_CONTEXT) return help_->ShowContext(data);
  return false;
}

void TApplication::ShowException(const std::exception& e) {
  QMessageBox box(QMessageBox::Critical, Title, FromAnsi(e.what()), QMessageBox::Ok,
                  activeWindow());
  box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const EConvertError& e) {
    ShowException(e);
  }
  return false;
}
