#include "gui/widgets/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace kestar {

void Dialogs::Error(QWidget* parent, const QString& text) { QMessageBox::critical(parent, "Error", text); }

void Dialogs::Warning(QWidget* parent, const QString& text) { QMessageBox::warning(parent, "Warning", text); }

void Dialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, "Information", text);
}

bool Dialogs::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, "Confirm", text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool Dialogs::ConfirmWarning(QWidget* parent, const QString& text) {
  return QMessageBox::warning(parent, "Confirm", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

std::optional<QString> Dialogs::InputText(QWidget* parent, const QString& caption, const QString& prompt,
                                          const QString& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
  if (!ok) return std::nullopt;
  return text;
}

namespace {

// The real chooser opens on the file when there is one, else on the folder.
QString StartPath(const FileChooserStart& start) { return start.file.isEmpty() ? start.folder : start.file; }

}  // namespace

QString Dialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                              const FileChooserStart& start) {
  QString selected = start.selectedFilter;
  return QFileDialog::getOpenFileName(parent, caption, StartPath(start), filter, &selected);
}

QStringList Dialogs::OpenFileNames(QWidget* parent, const QString& caption, const QString& filter,
                                   const FileChooserStart& start) {
  QString selected = start.selectedFilter;
  return QFileDialog::getOpenFileNames(parent, caption, StartPath(start), filter, &selected);
}

QString Dialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                              const FileChooserStart& start) {
  QString selected = start.selectedFilter;
  // The file chooser's own overwrite question is left out: an existing file
  // of the chosen name is replaced, as every export does.
  return QFileDialog::getSaveFileName(parent, caption, StartPath(start), filter, &selected,
                                      QFileDialog::DontConfirmOverwrite);
}

FileChooserStart Dialogs::StartFor(const QString& filter, const QString& current) const {
  FileChooserStart start;
  if (!current.trimmed().isEmpty()) {
    const QFileInfo file(current);
    if (file.absoluteDir().exists()) {
      start.folder = file.absolutePath();
      start.file = file.absoluteFilePath();
    }
  }
  if (start.folder.isEmpty() && !lastFolder.isEmpty() && QDir(lastFolder).exists()) start.folder = lastFolder;
  start.selectedFilter = FilterMatching(filter, current.trimmed());
  return start;
}

void Dialogs::Remember(const QString& chosen) {
  if (!chosen.isEmpty()) lastFolder = QFileInfo(chosen).absolutePath();
}

QString Dialogs::ChooseOpenFile(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& current) {
  const QString chosen = OpenFileName(parent, caption, filter, StartFor(filter, current));
  Remember(chosen);
  return chosen;
}

QStringList Dialogs::ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& filter,
                                     const QString& current) {
  const QStringList chosen = OpenFileNames(parent, caption, filter, StartFor(filter, current));
  if (!chosen.isEmpty()) Remember(chosen.last());
  return chosen;
}

QString Dialogs::ChooseSaveFile(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& current) {
  const QString chosen = SaveFileName(parent, caption, filter, StartFor(filter, current));
  Remember(chosen);
  return chosen;
}

QString FilterMatching(const QString& filters, const QString& file) {
  if (file.isEmpty()) return {};
  const QString name = QFileInfo(file).fileName();
  QString everything;
  for (const QString& entry : filters.split(";;", Qt::SkipEmptyParts)) {
    const qsizetype open = entry.lastIndexOf('(');
    const qsizetype close = entry.lastIndexOf(')');
    if (open < 0 || close < open) continue;
    for (const QString& pattern : entry.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts)) {
      if (pattern == "*" || pattern == "*.*") {
        if (everything.isEmpty()) everything = entry;
      } else if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch()) {
        return entry;
      }
    }
  }
  return everything;
}

}  // namespace kestar
