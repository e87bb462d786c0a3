/*
 * Passes a help context to the running application's help, if an application object exists.
 */
#include "forms/formhelp.h"

#include "ui/forms.h"

bool ShowFormHelp(int context) {
  TApplication* app = TApplication::Instance();
  return app != nullptr && app->HelpContext(context);
}
