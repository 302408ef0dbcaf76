// WordNetLoader: loads the parameters dialog's lexical database in the background.
//
// Start reads a file on a worker thread (a full word net takes a noticeable
// moment) under a busy cursor; the rows are put in place on the window's
// thread when the read is done, so the lookups never see a half-made table.
// A later Start supersedes a read still going on. Finish waits for the read
// going on and puts its rows in place at once: whatever asks the database
// next (a test button, a run after the dialog closes) sees the file chosen.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>

namespace kestar {

class WordNet;

class WordNetLoader : public QObject {
  Q_OBJECT
 public:
  WordNetLoader(WordNet& database, QObject* parent = nullptr);
  ~WordNetLoader() override;  // waits for a read going on; its rows are dropped

  // Reads `path` (as the file functions take it) and then puts its rows in place.
  void Start(const std::string& path);
  void Finish();
  bool busy() const { return pending_ != nullptr; }
  // The file of the read going on; empty when none is.
  std::string pendingFile() const;

  // Asked before the rows are put in place: false drops them (the file is no
  // longer the one shown). Unset: always.
  std::function<bool(const std::string& path)> stillWanted;

 signals:
  // A read has ended: its rows are in place, or `error` says why not;
  // `warnings` are what the load had to say beside the rows.
  void finished(const QString& path, const QString& error, const QStringList& warnings);

 private:
  struct Task;
  void Complete();

  WordNet& database_;
  std::shared_ptr<Task> pending_;
  QThreadPool pool_;
};

}  // namespace kestar
