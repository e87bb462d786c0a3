/*
 * Implements the form classes and the application object. TFormBase gives dialogs and main windows
 * a background colour, optional centring on show and F1 help. TForm adds a modal result that
 * closes the dialog one event-loop turn after it is set. TApplication creates the help window on
 * demand, keeps it with the modal dialog it was asked from, and shows EConvertError exceptions
 * from event handling in an error box.
 */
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
#include "ui/qttexts.h"

namespace {

void CenterOnScreen(QWidget* form) {
  const QScreen* screen = form->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = form->frameGeometry().size();
  // The whole frame, title bar included, is centred in the screen area left free by task bars.
  form->move(area.left() + (area.width() - size.width()) / 2,
             area.top() + (area.height() - size.height()) / 2);
}

// F1 shows the form's help page; true when the key was taken.
bool HandleHelpKey(const QKeyEvent* e, int helpContext) {
  // Context 0 means no help page, so F1 then goes on to the window as an ordinary key.
  if (e->key() != Qt::Key_F1 || helpContext == 0 || TApplication::Instance() == nullptr) {
    return false;
  }
  TApplication::Instance()->HelpContext(helpContext);
  return true;
}

}  // namespace

// ---- TFormBase ----

template <class QtWindow>
TFormBase<QtWindow>::TFormBase(QWidget* owner, const QString& name, Qt::WindowFlags flags)
    : QtWindow(owner, flags) {
  this->setObjectName(name);
  this->setAutoFillBackground(true);
  SetColor(clBtnFace);
}

template <class QtWindow>
void TFormBase<QtWindow>::SetColor(TColor c) {
  color_ = c;
  QPalette pal = this->palette();
  pal.setColor(QPalette::Window, ToQColor(c));
  this->setPalette(pal);
}

template <class QtWindow>
void TFormBase<QtWindow>::showEvent(QShowEvent*) {
  if (ScreenCenter) CenterOnScreen(this);
}

template <class QtWindow>
void TFormBase<QtWindow>::keyPressEvent(QKeyEvent* e) {
  if (HandleHelpKey(e, HelpContext)) return;
  QtWindow::keyPressEvent(e);
}

template class TFormBase<QDialog>;
template class TFormBase<QWidget>;

// ---- TForm ----

TForm::TForm(QWidget* owner, const QString& name) : TFormBase(owner, name, {}) {}

void TForm::SetModalResult(int r) {
  modalResult_ = r;
  // Closing waits for the next event-loop turn, so code running later in the same event can set
  // mrNone again, and the timer then leaves the form open.
  if (r != mrNone) QTimer::singleShot(0, this, [this] { CloseIfResult(); });
}

void TForm::CloseIfResult() {
  if (modalResult_ != mrNone && isVisible()) done(modalResult_);
}

int TForm::ShowModal() {
  // Reset before exec so that a result left from an earlier showing is not returned.
  modalResult_ = mrNone;
  exec();
  return modalResult_;
}

void TForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // Esc clicks the first visible, enabled cancel button among all descendants; without one the
    // form closes with mrCancel.
    for (auto* b : findChildren<TButton*>()) {
      if (b->Cancel && b->isVisible() && b->isEnabled()) {
        b->click();
        return;
      }
    }
    SetModalResult(mrCancel);
    return;
  }
  TFormBase::keyPressEvent(e);
}

void TForm::closeEvent(QCloseEvent* e) {
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  QDialog::closeEvent(e);
}

// ---- TMainForm ----

TMainForm::TMainForm(QWidget* owner, const QString& name) : TFormBase(owner, name, Qt::Window) {}

// ---- TApplication ----

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  qtTextsGerman_ = LoadQtGermanTexts(*this);
}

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
  // A help window of its own would be blocked by the modal dialog it was asked from (no link, no
  // scrolling): while a dialog is modal, the help window is a window of that dialog.
  QWidget* modal = activeModalWidget();
  // The help window is moved only when the modal dialog changed, and that dialog is watched so
  // that hiding it hands the help window back to the desktop.
  if (help_->parentWidget() != modal) {
    KeepHelpWith(modal);
    if (modal != nullptr) modal->installEventFilter(this);
  }
  if (command == HELP_TAB) return help_->ShowContents();
  if (command == HELP_CONTEXT) return help_->ShowContext(data);
  return false;
}

void TApplication::KeepHelpWith(QWidget* owner) {
  const bool shown = help_->isVisible();
  // setParent hides a widget, so a help window that was showing is shown again under its new
  // owner.
  help_->setParent(owner, Qt::Window);
  if (shown) help_->show();
}

// When the dialog the help window belongs to goes, the help window stays open on its own (a
// dialog's Hilfe button may close the dialog and leave its page to read).
bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && help_ && help_->parentWidget() == watched) {
    watched->removeEventFilter(this);
    KeepHelpWith(nullptr);
  }
  return QApplication::eventFilter(watched, event);
}

void TApplication::ShowException(const std::exception& e) {
  QMessageBox box(QMessageBox::Critical, Title, FromAnsi(e.what()), QMessageBox::Ok,
                  activeWindow());
  box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    // Only EConvertError is caught, and the event then counts as unhandled; other exceptions
    // propagate out of notify.
    return QApplication::notify(receiver, event);
  } catch (const EConvertError& e) {
    ShowException(e);
  }
  return false;
}
