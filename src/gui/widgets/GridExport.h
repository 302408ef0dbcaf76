// AskAndExportToXlsx, AskAndExportToText: a window's two export buttons.
//
// The two exports of a window's grid, as its buttons run them: the user picks
// the file (a name without an extension gets ".xlsx" or ".txt"), a failure is
// shown in an error box.
#pragma once

#include <QString>

class QWidget;

namespace kestar {

class DataGrid;
class Dialogs;

void AskAndExportToXlsx(DataGrid& grid, Dialogs& dialogs, QWidget* parent);
void AskAndExportToText(DataGrid& grid, Dialogs& dialogs, QWidget* parent);

// `path` with ".`extension`" added when its file name has no extension.
QString WithDefaultExtension(const QString& path, const QString& extension);

}  // namespace kestar
