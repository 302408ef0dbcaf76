#include "gui/widgets/Dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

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

QString Dialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QStringList Dialogs::OpenFileNames(QWidget* parent, const QString& caption, const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

QString Dialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& filter) {
  // The file chooser's own overwrite question is left out: an existing file
  // of the chosen name is replaced, as every export does.
  return QFileDialog::getSaveFileName(parent, caption, QString(), filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

}  // namespace kestar
