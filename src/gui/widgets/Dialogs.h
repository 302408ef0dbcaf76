// Dialogs: the message boxes, input boxes and file choosers, behind one seam.
//
// Windows take a Dialogs& and never call QMessageBox or QFileDialog
// themselves, so tests answer every box without blocking. The base class
// shows the real modal boxes.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kestar {

// Where a file chooser opens.
struct FileChooserStart {
  QString folder;          // the folder shown; empty: the chooser's own choice
  QString file;            // the file selected in it; empty: none
  QString selectedFilter;  // the filter entry selected; empty: the first
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void Error(QWidget* parent, const QString& text);
  virtual void Warning(QWidget* parent, const QString& text);
  virtual void Information(QWidget* parent, const QString& text);
  // Yes/No; true for Yes.
  virtual bool Confirm(QWidget* parent, const QString& text);
  // Yes/No with a warning icon (overwriting, deleting); true for Yes.
  virtual bool ConfirmWarning(QWidget* parent, const QString& text);
  // The text typed, or nothing when cancelled.
  virtual std::optional<QString> InputText(QWidget* parent, const QString& caption, const QString& prompt,
                                           const QString& value);
  // A file name, or an empty string when cancelled. An empty filter shows
  // every file; `start` is where the chooser opens.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                               const FileChooserStart& start);
  // Several files at once, in the chooser's order; empty when cancelled.
  virtual QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& filter,
                                    const FileChooserStart& start);
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                               const FileChooserStart& start);

  // The choosers as windows open them: in the folder of `current` (the file
  // the field shows) when that folder exists, else in lastFolder; the filter
  // entry that `current` matches is selected, "All Files" when it matches no
  // other. The folder of a file chosen becomes lastFolder.
  QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& filter = {},
                         const QString& current = {});
  QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& filter = {},
                              const QString& current = {});
  QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& filter = {},
                         const QString& current = {});

  // The folder a chooser last returned a file from; the main window keeps it
  // in the session file.
  QString lastFolder;

 private:
  FileChooserStart StartFor(const QString& filter, const QString& current) const;
  void Remember(const QString& chosen);
};

// The entry of `filters` (entries separated by ";;", patterns in
// parentheses) whose patterns match the name of `file`; when only an entry
// of "*" matches, that one; empty when `file` is empty or nothing matches.
QString FilterMatching(const QString& filters, const QString& file);

}  // namespace kestar
