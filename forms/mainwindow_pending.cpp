// TEMPORARY (not committed): list-dependent handlers until the list panel and the forms land.
#include "forms/mainwindow.h"
void Tdiplomhauptwin::BuildListPage() {}
void Tdiplomhauptwin::btnDiplomNeuClick() {}
void Tdiplomhauptwin::btnDiplomAendernClick() {}
void Tdiplomhauptwin::btnDiplomLoeschenClick() {}
void Tdiplomhauptwin::btnDiplomSucheClick() {}
