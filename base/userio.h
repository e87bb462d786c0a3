// How the application's logic talks to the user: questions, information boxes, the progress
// display and letting the window process pending messages. The windowed program implements this
// with Qt; the command-line companion on the terminal. Texts are Windows-1252.
#pragma once

#include <string>

class UserIO {
 public:
  virtual ~UserIO() = default;

  // A Yes/No question (caption "Bestätigung"); true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // An information box with one OK button (caption "Information").
  virtual void ShowInfo(const std::string& text) = 0;

  // The progress display: a caption (may be empty), a bar from `min` to `max`.
  virtual void ProgressShow(const std::string& caption, int min, int max) = 0;
  virtual void ProgressPosition(int position) = 0;
  virtual void ProgressHide() = 0;

  // Lets the window handle pending messages (long loops call it between steps).
  virtual void ProcessMessages() = 0;
};

// The user interface in use; a silent one (answers No, shows nothing) until one is installed.
UserIO& User();
void SetUser(UserIO* io);
