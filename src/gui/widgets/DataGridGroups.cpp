// DataGrid: grouping (the draggable heading row, the group panel, the tree of groups).
#include "gui/widgets/DataGrid.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <numeric>

#include "gui/widgets/DataGridParts.h"

namespace kestar {

// ---------------------------------------------------------------- heading row

void GridHeader::mousePressEvent(QMouseEvent* event) {
  // Any button but the left stores -1, as does a press beyond the last section, so mouseMoveEvent
  // starts no drag from it. The base class still gets the press, for its own clicking and
  // resizing.
  pressPos_ = event->position().toPoint();
  pressSection_ = event->button() == Qt::LeftButton ? logicalIndexAt(pressPos_) : -1;
  QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent* event) {
  // In a row 24 pixels high with a drag distance of 10, the pointer must be more than 12 + 10 = 22
  // pixels above or below the press. Smaller or sideways moves stay with QHeaderView.
  const QPoint pos = event->position().toPoint();
  // A drag that leaves the heading row upwards or downwards carries the column.
  if (pressSection_ >= 0 && (event->buttons() & Qt::LeftButton) &&
      std::abs(pos.y() - pressPos_.y()) > height() / 2 + QApplication::startDragDistance()) {
    const int section = pressSection_;
    // Cleared before exec, which runs an event loop of its own: further moves of the same press
    // must not start a second drag.
    pressSection_ = -1;
    auto* mime = new QMimeData;
    // The logical section number as decimal text, which GroupPanel::dropEvent reads back with
    // toInt.
    mime->setData(kColumnMime, QByteArray::number(section));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height());
    drag->setPixmap(viewport()->grab(rect));
    drag->exec(Qt::MoveAction);
    return;
  }
  QHeaderView::mouseMoveEvent(event);
}

// ---------------------------------------------------------------- group panel

GroupPanel::GroupPanel(QWidget* parent) : QFrame(parent), hint_(new QLabel(this)) {
  setObjectName("groupPanel");
  setAcceptDrops(true);
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::AlternateBase);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  hint_->setText("Drag a column header here to group by that column");
  hint_->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(hint_);
  layout->addStretch(1);
  // Taken from the hint while the panel is empty, so the panel does not collapse when the hint is
  // hidden.
  setMinimumHeight(hint_->sizeHint().height() + 16);
}

// Replaces all chips by one per group column, outermost first. The two lists run in parallel:
// captions needs an entry for each column.
void GroupPanel::SetGroups(const QList<int>& columns, const QStringList& captions) {
  qDeleteAll(chips_);
  chips_.clear();
  auto* box = static_cast<QHBoxLayout*>(layout());
  for (qsizetype i = 0; i < columns.size(); ++i) {
    auto* chip = new QLabel(captions[i], this);
    chip->setObjectName("groupChip");
    // The chip carries its model column, which differs from its position in the panel; eventFilter
    // reads it back for a drag or a double-click.
    chip->setProperty("column", columns[i]);
    chip->setFrameShape(QFrame::Panel);
    chip->setFrameShadow(QFrame::Raised);
    chip->setMargin(3);
    chip->setToolTip("Drag back onto the grid, or double-click, to ungroup");
    chip->installEventFilter(this);
    // Inserting at i keeps the chips in group order and ahead of the hint and the stretch, which
    // were added in the constructor.
    box->insertWidget(static_cast<int>(i), chip);
    chips_.append(chip);
  }
  hint_->setVisible(columns.isEmpty());
}

void GroupPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kColumnMime)) event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent* event) {
  bool ok = false;
  // Without this format the data is empty and toInt fails, so a foreign drop is ignored. The
  // number itself is passed on unchecked; DataGrid::GroupBy refuses one that is out of range or
  // already grouped.
  const int column = event->mimeData()->data(kColumnMime).toInt(&ok);
  if (!ok) return;
  event->acceptProposedAction();
  emit columnDropped(column);
}

// The chips are plain labels, so the panel handles their presses, moves and double-clicks here.
// Other events, and those of other objects, go on to QFrame.
bool GroupPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* chip = qobject_cast<QLabel*>(watched);
  if (!chip || !chips_.contains(chip)) return QFrame::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    // Kept in the chip's own coordinates, as are the later moves, so the two can be subtracted
    // directly.
    pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    emit ungroupRequested(chip->property("column").toInt());
    return true;
  }
  if (event->type() == QEvent::MouseMove) {
    auto* move = static_cast<QMouseEvent*>(event);
    if ((move->buttons() & Qt::LeftButton) &&
        (move->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
      auto* mime = new QMimeData;
      mime->setData(kGroupMime, QByteArray::number(chip->property("column").toInt()));
      auto* drag = new QDrag(chip);
      drag->setMimeData(mime);
      drag->setPixmap(chip->grab());
      drag->exec(Qt::MoveAction);
    }
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- grouping

void DataGrid::SetGroupPanelVisible(bool visible) { groupPanel_->setVisible(visible); }

// The new column becomes the innermost level. The stale mark is set before anything is refreshed,
// so that DisplayedProxyRows does not take the tree's old order; RebuildTree clears it.
void DataGrid::GroupBy(int column) {
  if (!model_ || column < 0 || column >= model_->columnCount() || groupColumns_.contains(column)) return;
  groupColumns_.append(column);
  groupsStale_ = true;
  UpdateStack();
  Refresh();
}

void DataGrid::Ungroup(int column) {
  if (!groupColumns_.removeOne(column)) return;
  groupsStale_ = true;
  UpdateStack();
  Refresh();
}

void DataGrid::dragEnterEvent(QDragEnterEvent* event) {
  // The grid takes chips and the panel takes column headings: the two formats keep one drag from
  // being mistaken for the other.
  if (event->mimeData()->hasFormat(kGroupMime)) event->acceptProposedAction();
}

void DataGrid::dropEvent(QDropEvent* event) {
  bool ok = false;
  const int column = event->mimeData()->data(kGroupMime).toInt(&ok);
  if (!ok) return;
  event->acceptProposedAction();
  Ungroup(column);
}

// ---------------------------------------------------------------- the tree of groups

namespace {

// An index's internal id names its parent group, scattered by an odd
// multiplier: views hash indexes by row plus id, and plain small ids would
// make the rows of many groups collide.
constexpr quint64 kScatter = 0x9E3779B97F4A7C15ull;
// Works for odd numbers alone, since even ones have no inverse modulo 2^64. An odd square is 1
// modulo 8, so x starts with 3 correct bits; the steps give 6, 12, 24, 48 and 96, which passes 64
// at the fifth. Unsigned overflow is the modulo arithmetic wanted here.
constexpr quint64 Inverse(quint64 odd) {
  quint64 x = odd;  // Newton's iteration doubles the correct low bits each step
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}
constexpr quint64 kGather = Inverse(kScatter);
static_assert(kScatter * kGather == 1);

// Adding 1 turns the -1 of the top level into id 0. ParentOf undoes both steps, so the two must
// change together.
quintptr IdOf(int parent) { return static_cast<quintptr>(static_cast<quint64>(parent + 1) * kScatter); }
int ParentOf(quintptr id) { return static_cast<int>(static_cast<quint64>(id) * kGather) - 1; }

}  // namespace

// A group row's caption runs across the whole row (painted, not spanned:
// a span is kept per row by the view, which does not scale to many groups).
void GroupTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* groups = qobject_cast<const GroupTreeModel*>(model());
  if (!groups || !groups->IsGroup(index)) {
    QTreeView::drawRow(painter, option, index);
    return;
  }
  // The base class draws the row's background and branch marks first; the caption then goes over
  // its cells.
  QTreeView::drawRow(painter, option, index);
  // One indentation for a top group and one more per level below it: with an indentation of 20, a
  // second-level caption starts 40 pixels into the first column. Measuring from the column's
  // viewport position lets the caption scroll sideways with the columns.
  const int left = columnViewportPosition(0) + indentation() * (1 + [&] {
                                                 int depth = 0;
                                                 for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                                                   ++depth;
                                                 return depth;
                                               }());
  QStyleOptionViewItem cell = option;
  // Reaches to the right edge of the viewport rather than of the column, so a long caption is not
  // cut at the first column.
  cell.rect = QRect(left, option.rect.top(), viewport()->width() - left, option.rect.height());
  cell.text = index.data(Qt::DisplayRole).toString();
  cell.features |= QStyleOptionViewItem::HasDisplay;
  painter->save();
  // Over the first column's own, clipped caption too, so that no elision mark shows through.
  painter->fillRect(cell.rect,
                    option.palette.brush(selectionModel()->isSelected(index) ? QPalette::Highlight : QPalette::Base));
  painter->restore();
  itemDelegateForIndex(index)->paint(painter, cell, index);
}

// Drops the rows and groups but leaves the column count and the proxy, so the headings stay and
// RebuildTree can still keep the tree's column widths.
void GroupTreeModel::Clear() {
  beginResetModel();
  order_ = {};
  nodes_ = {};
  levelStart_ = {0};
  levelSizes_.clear();
  topCount_ = 0;
  endResetModel();
}

void GroupTreeModel::Rebuild(const GridFilterProxy* rows, const QList<int>& groupColumns, RowVector<int> order) {
  beginResetModel();
  // The proxy is borrowed, not copied: data and headerData go on asking it after the rebuild.
  rows_ = rows;
  groupColumns_ = groupColumns;
  columns_ = rows->columnCount();
  order_ = std::move(order);
  nodes_.clear();
  // Gets one more entry per level. Take three rows whose first group column has ranks 0, 0, 1 and
  // whose second has 0, 1, 0: groups 0 and 1 form the top level, 2, 3 and 4 the second, and
  // levelStart_ ends as {0, 2, 5}.
  levelStart_ = {0};
  const RowVector<int>* shown = rows->shownRows();
  const auto sourceRow = [shown](int row) { return shown ? (*shown)[static_cast<size_t>(row)] : row; };
  // Level by level: each group of a level is cut into the runs of equal
  // values of the next group column, so a group's children lie together.
  struct Range {
    int id, begin, end;
  };
  // An unnamed root over all rows, with id -1, lets the top level be cut like the others. With no
  // rows it is empty and yields no groups.
  RowVector<Range> level{Range{-1, 0, static_cast<int>(order_.size())}};
  for (int depth = 0; depth < groupColumns_.size(); ++depth) {
    const RowVector<int>& ranks = rows->RanksOf(groupColumns_[depth]).of;
    const auto rank = [&](int at) { return ranks[static_cast<size_t>(sourceRow(order_[static_cast<size_t>(at)]))]; };
    RowVector<Range> next;
    for (const Range& parent : level) {
      // The next free id is the one this group's first child is about to get. Groups of the last
      // level keep 0 here, since their children are data rows.
      if (parent.id >= 0) nodes_[static_cast<size_t>(parent.id)].firstChild = static_cast<int>(nodes_.size());
      for (int begin = parent.begin; begin < parent.end;) {
        // Equal ranks mean equal values. The rows must already be in group order, as GroupOrder
        // gives them, or one value would split into several groups. A run holds at least one row,
        // which data relies on when it reads a group's first row.
        const int key = rank(begin);
        int end = begin + 1;
        while (end < parent.end && rank(end) == key) ++end;
        next.push_back(Range{static_cast<int>(nodes_.size()), begin, end});
        nodes_.push_back(Node{parent.id, begin, 0});
        begin = end;
      }
    }
    levelStart_.push_back(static_cast<int>(nodes_.size()));
    level = std::move(next);
  }
  nodes_.shrink_to_fit();
  levelSizes_.clear();
  for (size_t i = 1; i < levelStart_.size(); ++i) levelSizes_.push_back(levelStart_[i] - levelStart_[i - 1]);
  topCount_ = levelSizes_.empty() ? 0 : levelSizes_.front();
  endResetModel();
}

// Needs the id of an existing group. With levelStart_ {0, 2, 5}, id 3 is not below 2 but is below
// 5, so its level is 1.
int GroupTreeModel::Level(int id) const {
  int level = 0;
  while (id >= levelStart_[static_cast<size_t>(level) + 1]) ++level;
  return level;
}

// The groups of a level cover order_ without gaps, even across parents, so the next group's begin
// is this one's end; the last group of a level ends with the rows.
int GroupTreeModel::End(int id) const {
  const int next = id + 1;
  return next < levelStart_[static_cast<size_t>(Level(id)) + 1] ? nodes_[static_cast<size_t>(next)].begin
                                                                : static_cast<int>(order_.size());
}

// Siblings have consecutive ids, so the distance from the first child is the row; top groups start
// at id 0 and are their own row.
int GroupTreeModel::RowInParent(int id) const {
  const int parent = nodes_[static_cast<size_t>(id)].parent;
  return parent < 0 ? id : id - nodes_[static_cast<size_t>(parent)].firstChild;
}

// A group of the last level counts its data rows, any other its subgroups. Those end where the
// next group's children start, or, for the last group of a level, where the next level ends. With
// levelStart_ {0, 2, 5} and first children 2 and 4, group 0 has 4 - 2 = 2 children and group 1 has
// 5 - 4 = 1.
int GroupTreeModel::ChildCount(int id) const {
  const auto level = static_cast<size_t>(Level(id));
  if (level + 1 == static_cast<size_t>(groupColumns_.size())) return End(id) - nodes_[static_cast<size_t>(id)].begin;
  const int next = id + 1;
  const int childEnd =
      next < levelStart_[level + 1] ? nodes_[static_cast<size_t>(next)].firstChild : levelStart_[level + 2];
  return childEnd - nodes_[static_cast<size_t>(id)].firstChild;
}

std::vector<QModelIndex> GroupTreeModel::GroupIndexes() const {
  std::vector<QModelIndex> indexes;
  indexes.reserve(nodes_.size());
  for (size_t id = 0; id < nodes_.size(); ++id) {
    indexes.push_back(createIndex(RowInParent(static_cast<int>(id)), 0, IdOf(nodes_[id].parent)));
  }
  return indexes;
}

// An index stores its parent's id, not its own, so the group is found from the parent's first
// child plus the row. Under a last-level group the row is a data row and gives -1, as an invalid
// index does.
int GroupTreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  const int parentId = ParentOf(index.internalId());
  if (parentId < 0) return index.row();  // top groups come first
  if (Level(parentId) + 1 == groupColumns_.size()) return -1;
  return nodes_[static_cast<size_t>(parentId)].firstChild + index.row();
}

QModelIndex GroupTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // rowCount is 0 for a data row or a parent outside column 0, so below this check a valid parent
  // is a group and NodeOf gives its id.
  if (row < 0 || column < 0 || column >= columns_ || row >= rowCount(parent)) return {};
  return createIndex(row, column, IdOf(parent.isValid() ? NodeOf(parent) : -1));
}

QModelIndex GroupTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || ParentOf(child.internalId()) < 0) return {};
  const int parent = ParentOf(child.internalId());
  // In column 0, whatever the child's column, since rowCount gives children to that column alone.
  return createIndex(RowInParent(parent), 0, IdOf(nodes_[static_cast<size_t>(parent)].parent));
}

int GroupTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return topCount_;
  if (parent.column() != 0) return 0;
  const int id = NodeOf(parent);
  return id < 0 ? 0 : ChildCount(id);
}

int GroupTreeModel::columnCount(const QModelIndex&) const { return columns_; }

QVariant GroupTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !rows_) return {};
  const int id = NodeOf(index);
  if (id >= 0) {
    // The other cells of a group row stay blank, because GroupTreeView draws the caption across
    // them.
    if (index.column() != 0) return {};
    const Node& node = nodes_[static_cast<size_t>(id)];
    const int column = groupColumns_[Level(id)];
    const int count = End(id) - node.begin;
    if (role == Qt::DisplayRole) {
      const QString caption = rows_->headerData(column, Qt::Horizontal).toString();
      // All rows of a group share the value, so its first row speaks for the group, as in "City:
      // Oslo (3)".
      const QString shown =
          rows_->index(order_[static_cast<size_t>(node.begin)], column).data(Qt::DisplayRole).toString();
      return QString("%1: %2 (%3)").arg(caption, shown).arg(count);
    }
    if (role == Qt::UserRole) return count;
    return {};
  }
  // Other roles of the source, such as fonts or colours, do not reach the tree.
  if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
  // A data row's parent is a last-level group, and its rows follow one another in order_: row 2 of
  // a group beginning at 5 is order_[7], a row of the proxy.
  const Node& parent = nodes_[static_cast<size_t>(ParentOf(index.internalId()))];
  const int row = order_[static_cast<size_t>(parent.begin + index.row())];
  return rows_->index(row, index.column()).data(role);
}

QVariant GroupTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return rows_ ? rows_->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags GroupTreeModel::flags(const QModelIndex& index) const {
  // Not editable, so cells cannot be edited in place in the grouped view.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------- grouping in the grid

namespace {

// Rows a rebuilt tree shows at most by opening its groups.
constexpr size_t kExpandedRows = 50000;

}  // namespace

// Rows in group order: ordered by every group column, the grid's sort kept
// within a group (a stable counting sort per column by its ranks, the last
// column first).
RowVector<int> GroupOrder(const GridFilterProxy& rows, const QList<int>& groupColumns) {
  RowVector<int> order(static_cast<size_t>(rows.rowCount()));
  // Starting from the proxy's own row order is what carries the grid's sort into the groups.
  std::iota(order.begin(), order.end(), 0);
  if (groupColumns.isEmpty()) return order;
  const RowVector<int>* shown = rows.shownRows();
  RowVector<int> sorted(order.size());
  // The last pass decides the main order, so the outermost column must come last; the stable
  // passes keep the inner orders among its equal values.
  for (auto column = groupColumns.rbegin(); column != groupColumns.rend(); ++column) {
    const GridFilterProxy::Ranks& ranks = rows.RanksOf(*column);
    const auto rank = [&](int row) {
      return static_cast<size_t>(ranks.of[static_cast<size_t>(shown ? (*shown)[static_cast<size_t>(row)] : row)]);
    };
    // Counts go one slot higher, so that the running sum leaves in start[r] the first place of
    // rank r. For ranks 1, 0, 1 the counts {0, 1, 2} become {0, 1, 3}, and the rows come out as 1,
    // 0, 2.
    RowVector<size_t> start(ranks.first.size() + 1, 0);
    for (int row : order) ++start[rank(row) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    // Reading the rows in their present order and moving the slot up after each is what makes the
    // pass stable.
    for (int row : order) sorted[start[rank(row)]++] = row;
    order.swap(sorted);
  }
  return order;
}

std::vector<int> DataGrid::DisplayedProxyRows() const {
  // A pending refresh is carried out first, even from this const method, so the rows match the
  // present model.
  if (refreshPending_) const_cast<DataGrid*>(this)->Refresh();
  // A tree that is up to date already holds the order; otherwise it is worked out here without
  // building the tree.
  const RowVector<int> order =
      !groupColumns_.isEmpty() && !groupsStale_ ? treeModel_->order() : GroupOrder(*proxy_, groupColumns_);
  return std::vector<int>(order.begin(), order.end());
}

void DataGrid::RebuildTree() {
  const int columns = proxy_->columnCount();
  // Rebuilding resets the tree's columns: keep their widths, or at first take the table's.
  QList<int> widths;
  // False the first time, when the tree has no columns yet, and after the number of columns has
  // changed.
  const bool treeHasColumns = treeModel_->columnCount() == columns && columns > 0;
  for (int column = 0; column < columns; ++column) {
    widths << (treeHasColumns ? tree_->columnWidth(column) : table_->columnWidth(column));
  }
  treeModel_->Rebuild(proxy_, groupColumns_, GroupOrder(*proxy_, groupColumns_));
  groupsStale_ = false;
  // Expanded level by level as long as the tree stays small enough to lay out
  // at once; a larger level stays closed until its groups are opened one by one.
  const std::vector<int>& levels = treeModel_->levelSizes();
  // Counts the rows visible if the levels so far were open. With 200 top groups, 30000 subgroups
  // and 100000 rows, opening the first level shows 30200 and fits; opening the second would show
  // 130200, so depth stays 0 and only the top groups are opened.
  size_t shown = levels.empty() ? 0 : static_cast<size_t>(levels.front());
  int depth = -1;
  for (size_t level = 0; level < levels.size(); ++level) {
    shown += level + 1 < levels.size() ? static_cast<size_t>(levels[level + 1]) : treeModel_->order().size();
    if (shown > kExpandedRows) break;
    depth = static_cast<int>(level);
  }
  // All levels fit. When not even the first does, depth is still -1 and the tree stays closed, as
  // the reset left it.
  if (depth + 1 == static_cast<int>(levels.size())) {
    tree_->expandAll();
  } else if (depth >= 0) {
    tree_->expandToDepth(depth);
  }
  for (int column = 0; column < columns; ++column) tree_->setColumnWidth(column, widths[column]);
}

}  // namespace kestar
