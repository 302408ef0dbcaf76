#include "gui/ui/RecentMenu.h"

#include <QAction>
#include <QFileInfo>

#include "gui/widgets/Bytes.h"

namespace kestar {

RecentMenu::RecentMenu(QWidget* parent) : QMenu("Recent", parent) {
  setObjectName("recentMenu");
  setToolTipsVisible(true);
  Rebuild();
}

void RecentMenu::SetSets(std::vector<FileSet> sets) {
  sets_ = std::move(sets);
  Rebuild();
}

void RecentMenu::Remember(const FileSet& set) {
  RememberFileSet(sets_, set);
  Rebuild();
}

void RecentMenu::Rebuild() {
  // Later, not at once: the action being triggered may be among them.
  for (QAction* old : actions()) {
    removeAction(old);
    old->setObjectName(QString());
    old->deleteLater();
  }
  if (sets_.empty()) {
    addAction("No recent files")->setEnabled(false);
  }
  for (size_t i = 0; i < sets_.size(); ++i) {
    const FileSet& set = sets_[i];
    const QFileInfo candidate(FromBytes(set.candidateFile));
    const QString count = set.referenceFiles.size() == 1 ? QString("1 reference")
                                                         : QString("%1 references").arg(set.referenceFiles.size());
    // "&1".."&9", then "1&0": each entry has its key.
    const QString number = i < 9 ? QString("&%1").arg(i + 1) : QString("1&0");
    QAction* action =
        addAction(QString("%1  %2 (%3) in %4").arg(number, candidate.fileName(), count, candidate.path()));
    action->setObjectName(QString("actionRecent%1").arg(i));
    QString tip = "Candidate: " + FromBytes(set.candidateFile);
    for (const std::string& reference : set.referenceFiles) tip += "\nReference: " + FromBytes(reference);
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, i] {
      if (i < sets_.size()) emit chosen(FileSet(sets_[i]));
    });
  }
  addSeparator();
  QAction* clearAction = addAction("&Clear Recent");
  clearAction->setObjectName("actionClearRecent");
  clearAction->setEnabled(!sets_.empty());
  connect(clearAction, &QAction::triggered, this, [this] { SetSets({}); });
}

}  // namespace kestar
