// FileEdit: a file name field with a browse button; AcceptFileDrops.
//
// The name is used as typed (relative names resolve against the working
// directory); the button fills it in through the Dialogs seam, with an open
// or a save chooser that starts in the folder of the name shown. A local
// file dropped on the field takes its place, as a chosen one does.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QToolButton;

namespace kestar {

class Dialogs;

// Lets `target` take local files dropped on it (for an item view, pass its
// viewport): `dropped` gets their names in the order dropped. Drops of
// anything else are left to the widget.
void AcceptFileDrops(QWidget* target, std::function<void(const QStringList& files)> dropped);

class FileEdit : public QWidget {
  Q_OBJECT
 public:
  enum class Mode { Open, Save };

  FileEdit(Mode mode, Dialogs& dialogs, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  // The file name as bytes for the file functions.
  std::string path() const;
  QLineEdit* lineEdit() const { return edit_; }
  QToolButton* browseButton() const { return browse_; }
  // The chooser's filter list ("Name (*.x);;All Files (*)"); empty: every file.
  void SetFilter(const QString& filter) { filter_ = filter; }

 signals:
  // The user chose a file with the button or dropped one; the field shows it.
  void fileChosen(const QString& file);

 private:
  void Browse();

  Mode mode_;
  Dialogs& dialogs_;
  QLineEdit* edit_;
  QToolButton* browse_;
  QString filter_;
};

}  // namespace kestar
