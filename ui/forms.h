// Forms (windows and modal dialogs with results) and the application object with its title,
// help file and exception handling.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "ui/controls.h"
#include "ui/help.h"

// What a dialog and the main window share, on the Qt window class they are made of: the
// background colour, centring on the screen when shown, and F1 for the form's help page.
template <class QtWindow>
class TFormBase : public QtWindow {
 public:
  bool ScreenCenter = false;
  int HelpContext = 0;

  TColor Color() const { return color_; }
  void SetColor(TColor c);

 protected:
  TFormBase(QWidget* owner, const QString& name, Qt::WindowFlags flags);
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TColor color_ = clBtnFace;
};

extern template class TFormBase<QDialog>;
extern template class TFormBase<QWidget>;

// A modal dialog with a result. Setting a modal result other than mrNone closes the form once the
// current event is handled, unless a handler has reset the result by then. Esc clicks the visible
// Cancel button, or closes the dialog with mrCancel.
class TForm : public TFormBase<QDialog> {
  Q_OBJECT

 public:
  TForm(QWidget* owner, const QString& name);

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r);
  // Shows the form modally and returns its modal result.
  int ShowModal();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void CloseIfResult();
  int modalResult_ = mrNone;
};

// The program's main window: a top-level window, never a dialog, so that no key (Esc among them)
// closes or hides it; only closing it ends the program.
class TMainForm : public TFormBase<QWidget> {
  Q_OBJECT

 public:
  TMainForm(QWidget* owner, const QString& name);
};

// Help commands of the application object.
constexpr int HELP_CONTEXT = 1;
constexpr int HELP_QUIT = 2;
constexpr int HELP_TAB = 15;

// The application: title, help file and the main loop's handling of exceptions that reach it (a
// conversion error is shown in a message box and the program goes on). It loads Qt's German
// texts, so that Qt's own dialogs and menus speak German as the program does.
class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  static TApplication* Instance();

  QString Title;
  // The help file; its pages lie in the folder "help" beside it.
  QString HelpFile;

  // Contents tab (HELP_TAB, data 0), a context page (HELP_CONTEXT, context number) or closing
  // the help window (HELP_QUIT). False when the page cannot be shown.
  bool HelpCommand(int command, int data);
  bool HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }
  THelpWindow* HelpWindow() const { return help_; }
  // Whether Qt's German texts were found and loaded at start-up.
  bool QtTextsGerman() const { return qtTextsGerman_; }
  // Shows an exception's message in a message box.
  void ShowException(const std::exception& e);

  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the help window a window of `owner` (null: a window of its own), as shown as it was.
  void KeepHelpWith(QWidget* owner);

  QPointer<THelpWindow> help_;
  bool qtTextsGerman_ = false;
};
