#include "forms/formresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterFormsQrc() {
  Q_INIT_RESOURCE(forms);
}

void InitFormResources() {
  static const bool once = (RegisterFormsQrc(), true);
  (void)once;
}
