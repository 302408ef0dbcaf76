#include "gui/widgets/Navigator.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "gui/widgets/DataGrid.h"

namespace kestar {

namespace {

// The stock icon, with a disabled look of its own: the one the style derives
// vanishes on a dark palette's buttons.
QIcon WithFadedDisabled(const QIcon& stock) {
  QIcon icon;
  for (const int side : {16, 32}) {
    const QPixmap normal = stock.pixmap(QSize(side, side));
    icon.addPixmap(normal, QIcon::Normal);
    QPixmap faded(normal.size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.5);
    painter.drawPixmap(0, 0, normal);
    painter.end();
    icon.addPixmap(faded, QIcon::Disabled);
  }
  return icon;
}

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  static constexpr QStyle::StandardPixmap kIcons[kButtonCount] = {
      QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,   QStyle::SP_MediaSeekForward,
      QStyle::SP_MediaSkipForward,  QStyle::SP_FileDialogNewFolder, QStyle::SP_DialogDiscardButton};
  static constexpr const char* kNames[kButtonCount] = {"navFirst", "navPrior",  "navNext",
                                                       "navLast",  "navInsert", "navDelete"};
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(kNames[i]);
    button->setIcon(WithFadedDisabled(style()->standardIcon(kIcons[i])));
    button->setAutoRaise(false);
    layout->addWidget(button);
    buttons_[i] = button;
  }
  // Insert and delete read better as plus and minus than as stock icons.
  buttons_[kInsert]->setIcon(QIcon());
  buttons_[kInsert]->setText("+");
  buttons_[kDelete]->setIcon(QIcon());
  buttons_[kDelete]->setText(QString::fromUtf8("\u2212"));
  for (QToolButton* button : buttons_) button->setFixedSize(26, 24);
  layout->addStretch(1);
  SetHints({"First", "Prior", "Next", "Last", "Insert", "Delete"});
  UpdateButtons();
}

void Navigator::SetHints(const QStringList& hints) {
  for (int i = 0; i < kButtonCount && i < hints.size(); ++i) buttons_[i]->setToolTip(hints[i]);
}

void Navigator::SetGrid(DataGrid* grid) {
  grid_ = grid;
  connect(buttons_[kFirst], &QToolButton::clicked, grid, &DataGrid::First);
  connect(buttons_[kPrior], &QToolButton::clicked, grid, &DataGrid::Prior);
  connect(buttons_[kNext], &QToolButton::clicked, grid, &DataGrid::Next);
  connect(buttons_[kLast], &QToolButton::clicked, grid, &DataGrid::Last);
  connect(buttons_[kInsert], &QToolButton::clicked, grid, &DataGrid::InsertRow);
  connect(buttons_[kDelete], &QToolButton::clicked, grid, &DataGrid::DeleteCurrentRow);
  connect(grid, &DataGrid::currentRowChanged, this, &Navigator::UpdateButtons);
  if (QAbstractItemModel* model = grid->tableView()->model()) {
    connect(model, &QAbstractItemModel::rowsInserted, this, &Navigator::UpdateButtons);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &Navigator::UpdateButtons);
    connect(model, &QAbstractItemModel::modelReset, this, &Navigator::UpdateButtons);
  }
  UpdateButtons();
}

void Navigator::UpdateButtons() {
  const QAbstractItemModel* shown = grid_ ? grid_->tableView()->model() : nullptr;
  const int rows = shown ? shown->rowCount() : 0;
  const int row = grid_ ? grid_->tableView()->currentIndex().row() : -1;
  buttons_[kFirst]->setEnabled(rows > 0 && row != 0);
  buttons_[kPrior]->setEnabled(row > 0);
  buttons_[kNext]->setEnabled(rows > 0 && row < rows - 1);
  buttons_[kLast]->setEnabled(rows > 0 && row != rows - 1);
  buttons_[kInsert]->setEnabled(grid_ != nullptr);
  buttons_[kDelete]->setEnabled(row >= 0);
}

}  // namespace kestar
