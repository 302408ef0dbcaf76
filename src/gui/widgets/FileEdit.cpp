#include "gui/widgets/FileEdit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "gui/widgets/Bytes.h"
#include "gui/widgets/Dialogs.h"

namespace kestar {

namespace {

// The local files a drag carries; empty when it carries anything else too.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

class FileDropFilter : public QObject {
 public:
  FileDropFilter(std::function<void(const QStringList&)> dropped, QObject* parent)
      : QObject(parent), dropped_(std::move(dropped)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty()) break;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (files.isEmpty()) break;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        dropped_(files);
        return true;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(const QStringList&)> dropped_;
};

}  // namespace

void AcceptFileDrops(QWidget* target, std::function<void(const QStringList& files)> dropped) {
  target->setAcceptDrops(true);
  target->installEventFilter(new FileDropFilter(std::move(dropped), target));
}

FileEdit::FileEdit(Mode mode, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), mode_(mode), dialogs_(dialogs), edit_(new QLineEdit(this)), browse_(new QToolButton(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_, 1);
  layout->addWidget(browse_);
  browse_->setText("...");
  browse_->setToolTip(mode == Mode::Open ? "Choose a file to read" : "Choose a file to write");
  setFocusProxy(edit_);
  connect(browse_, &QToolButton::clicked, this, &FileEdit::Browse);
  AcceptFileDrops(edit_, [this](const QStringList& files) {
    edit_->setText(files.first());
    emit fileChosen(files.first());
  });
}

QString FileEdit::text() const { return edit_->text(); }

void FileEdit::setText(const QString& text) { edit_->setText(text); }

std::string FileEdit::path() const { return Bytes(edit_->text()); }

void FileEdit::Browse() {
  const QString chosen = mode_ == Mode::Open ? dialogs_.ChooseOpenFile(this, "Open", filter_, edit_->text())
                                             : dialogs_.ChooseSaveFile(this, "Save As", filter_, edit_->text());
  if (chosen.isEmpty()) return;
  edit_->setText(chosen);
  emit fileChosen(chosen);
}

}  // namespace kestar
