/*
 * User() returns the installed UserIO, falling back to a static silent one that answers No and
 * shows nothing.
 */
#include "base/userio.h"

namespace {

class SilentUser : public UserIO {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void ShowInfo(const std::string&) override {}
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}
};

SilentUser g_silent;
UserIO* g_user = &g_silent;

}  // namespace

UserIO& User() {
  return *g_user;
}
void SetUser(UserIO* io) {
  // nullptr restores the silent one; io is stored, not owned.
  g_user = io != nullptr ? io : &g_silent;
}
