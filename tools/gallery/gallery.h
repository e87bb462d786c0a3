// A showcase of every component of the UI layer in the program's colours: a main window with
// title bar, work area, pages, list grid, scroll bars, tool bar and buttons; a dialog styled by
// its panel names with fields, field lines and flat buttons; and the owner-drawn popup menu.
#pragma once

#include <QImage>
#include <vector>

#include "ui/animate.h"
#include "ui/flatbutton.h"
#include "ui/forms.h"
#include "ui/gradient.h"
#include "ui/menus.h"
#include "ui/stringgrid.h"

struct Gallery {
  TMainForm* mainWindow = nullptr;
  TForm* dialog = nullptr;
  TPopupMenu* menu = nullptr;
  // Every component shown, each with its own object name.
  std::vector<QWidget*> Components() const;
};

// Builds the gallery's windows (not shown yet). The caller owns the two forms.
Gallery BuildGallery();

// Small pictures of our own: navigation triangles, the binoculars of the quick search.
QImage NavigationGlyph(int index);
QImage BinocularsGlyph();
