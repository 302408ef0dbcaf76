#include "gui/widgets/GridExport.h"
#include "gui/widgets/Bytes.h"

#include <QFileInfo>
#include <QString>

#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/FileChecks.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

template <typename Export>
void AskAndExport(Dialogs& dialogs, QWidget* parent, const QString& caption, const QString& filter,
                  const QString& extension, Export&& write) {
  const QString chosen = dialogs.ChooseSaveFile(parent, caption, filter);
  if (chosen.isEmpty()) return;
  const std::string file = Bytes(WithDefaultExtension(chosen, extension));
  try {
    write(file);
  } catch (const FileError& failure) {
    dialogs.Error(parent, FromBytes(WithUnwritableFolder(file, failure.what())));
  }
}

}  // namespace

QString WithDefaultExtension(const QString& path, const QString& extension) {
  const QString name = QFileInfo(path).fileName();
  // A leading dot names a hidden file, not an extension.
  if (name.lastIndexOf('.') > 0 && !name.endsWith('.')) return path;
  return path + (path.endsWith('.') ? "" : ".") + extension;
}

void AskAndExportToXlsx(DataGrid& grid, Dialogs& dialogs, QWidget* parent) {
  AskAndExport(dialogs, parent, "Export to Excel", "Excel Files (*.xlsx);;All Files (*)", "xlsx",
               [&grid](const std::string& path) { grid.ExportToXlsx(path); });
}

void AskAndExportToText(DataGrid& grid, Dialogs& dialogs, QWidget* parent) {
  AskAndExport(dialogs, parent, "Export to Text", "Text Files (*.txt);;All Files (*)", "txt",
               [&grid](const std::string& path) { grid.ExportToText(path); });
}

}  // namespace kestar
