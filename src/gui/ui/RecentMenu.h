// RecentMenu: the main window's menu of recently evaluated file sets.
//
// One entry per set (a candidate file with its references), most recent
// first, and "Clear Recent"; choosing an entry emits `chosen`. The sets are
// kept in the session file by the main window.
#pragma once

#include <QMenu>

#include <vector>

#include "gui/ui/Session.h"

namespace kestar {

class RecentMenu : public QMenu {
  Q_OBJECT
 public:
  explicit RecentMenu(QWidget* parent);

  const std::vector<FileSet>& sets() const { return sets_; }
  void SetSets(std::vector<FileSet> sets);
  // Puts the set first (RememberFileSet).
  void Remember(const FileSet& set);

 signals:
  void chosen(const kestar::FileSet& set);

 private:
  void Rebuild();

  std::vector<FileSet> sets_;
};

}  // namespace kestar
