#include "gui/settings/WordNetLoader.h"

#include <QApplication>
#include <QCursor>

#include <exception>
#include <optional>

#include "gui/widgets/Bytes.h"
#include "settings/WordNet.h"

namespace kestar {

struct WordNetLoader::Task {
  std::string path;
  std::optional<WordNet::PendingLoad> load;  // set by the worker when the read succeeded
  std::string error;
};

WordNetLoader::WordNetLoader(WordNet& database, QObject* parent) : QObject(parent), database_(database) {
  pool_.setMaxThreadCount(1);
}

WordNetLoader::~WordNetLoader() {
  pool_.waitForDone();
  if (pending_) QApplication::restoreOverrideCursor();
}

std::string WordNetLoader::pendingFile() const { return pending_ ? pending_->path : std::string(); }

void WordNetLoader::Start(const std::string& path) {
  if (!pending_) QApplication::setOverrideCursor(Qt::BusyCursor);
  auto task = std::make_shared<Task>();
  task->path = path;
  pending_ = task;
  const WordNet& database = database_;
  pool_.start([this, task, &database] {
    try {
      task->load.emplace(database.Read(task->path));
    } catch (const std::exception& failure) {
      task->error = failure.what();
    }
    // Only the latest read is put in place; Finish may have done it already.
    QMetaObject::invokeMethod(
        this,
        [this, task] {
          if (pending_ == task) Complete();
        },
        Qt::QueuedConnection);
  });
}

void WordNetLoader::Finish() {
  if (!pending_) return;
  pool_.waitForDone();
  Complete();
}

void WordNetLoader::Complete() {
  const std::shared_ptr<Task> task = std::move(pending_);
  QApplication::restoreOverrideCursor();
  QStringList warnings;
  if (task->load && (!stillWanted || stillWanted(task->path))) {
    for (const std::string& warning : task->load->report.warnings) warnings << FromBytes(warning);
    database_.Adopt(std::move(*task->load));
  }
  emit finished(FromBytes(task->path), FromBytes(task->error), warnings);
}

}  // namespace kestar
