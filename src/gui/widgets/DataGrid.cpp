#include "gui/widgets/DataGrid.h"

#include <QTimer>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <numeric>

#include "gui/widgets/DataGridParts.h"
#include "gui/widgets/XlsxExport.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"

namespace kestar {

NumberSeparators LocaleNumberSeparators() {
  const QLocale locale = QLocale::system();
  return NumberSeparators{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

// ---------------------------------------------------------------- values

bool IsNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

bool ValueLess(const QVariant& a, const QVariant& b) {
  const bool aEmpty = !a.isValid() || a.isNull();
  const bool bEmpty = !b.isValid() || b.isNull();
  if (aEmpty || bEmpty) return aEmpty && !bEmpty;
  if (IsNumber(a) && IsNumber(b)) return a.toDouble() < b.toDouble();
  return a.toString() < b.toString();
}

// ---------------------------------------------------------------- proxy

void GridFilterProxy::SetFilterKind(int column, DataGrid::FilterKind kind) {
  filters_[column].kind = kind;
  invalidateFilter();
}

void GridFilterProxy::SetFilterText(int column, const QString& text) {
  filters_[column].text = text;
  invalidateFilter();
}

bool GridFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  for (const auto& [column, filter] : filters_) {
    if (filter.text.isEmpty()) continue;
    const QModelIndex index = sourceModel()->index(sourceRow, column, sourceParent);
    if (filter.kind == DataGrid::FilterKind::TextContains) {
      if (!index.data(Qt::DisplayRole).toString().contains(filter.text, Qt::CaseInsensitive)) return false;
      continue;
    }
    const QVariant value = index.data(Qt::EditRole);
    bool isNumber = false;
    double wanted = QLocale::system().toDouble(filter.text.trimmed(), &isNumber);
    if (!isNumber) wanted = QLocale::c().toDouble(filter.text.trimmed(), &isNumber);
    if (isNumber && IsNumber(value)) {
      if (value.toDouble() != wanted) return false;
    } else if (index.data(Qt::DisplayRole).toString() != filter.text) {
      return false;
    }
  }
  return true;
}

bool GridFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return ValueLess(left.data(Qt::EditRole), right.data(Qt::EditRole));
}

// ---------------------------------------------------------------- editors

QWidget* GridEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  QWidget* editor = nullptr;
  if (const auto spin = spins.find(index.column()); spin != spins.end()) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(spin->second.low, spin->second.high);
    box->setSingleStep(spin->second.step);
    box->setDecimals(spin->second.decimals);
    box->setFrame(false);
    editor = box;
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
    const auto length = maxLengths.find(index.column());
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && length != maxLengths.end()) {
      line->setMaxLength(length->second);
    }
  }
  editor_ = editor;
  return editor;
}

void GridEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QDoubleSpinBox*>(editor); box && spins.count(index.column())) {
    box->setValue(index.data(Qt::EditRole).toDouble());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void GridEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QDoubleSpinBox*>(editor); box && spins.count(index.column())) {
    box->interpretText();  // a typed value beyond the range becomes the nearest bound
    model->setData(index, box->value(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void GridEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor_ == editor) editor_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

// ---------------------------------------------------------------- heading row

void GridHeader::mousePressEvent(QMouseEvent* event) {
  pressPos_ = event->position().toPoint();
  pressSection_ = event->button() == Qt::LeftButton ? logicalIndexAt(pressPos_) : -1;
  QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A drag that leaves the heading row upwards or downwards carries the column.
  if (pressSection_ >= 0 && (event->buttons() & Qt::LeftButton) &&
      std::abs(pos.y() - pressPos_.y()) > height() / 2 + QApplication::startDragDistance()) {
    const int section = pressSection_;
    pressSection_ = -1;
    auto* mime = new QMimeData;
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
  setMinimumHeight(hint_->sizeHint().height() + 16);
}

void GroupPanel::SetGroups(const QList<int>& columns, const QStringList& captions) {
  qDeleteAll(chips_);
  chips_.clear();
  auto* box = static_cast<QHBoxLayout*>(layout());
  for (qsizetype i = 0; i < columns.size(); ++i) {
    auto* chip = new QLabel(captions[i], this);
    chip->setObjectName("groupChip");
    chip->setProperty("column", columns[i]);
    chip->setFrameShape(QFrame::Panel);
    chip->setFrameShadow(QFrame::Raised);
    chip->setMargin(3);
    chip->setToolTip("Drag back onto the grid, or double-click, to ungroup");
    chip->installEventFilter(this);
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
  const int column = event->mimeData()->data(kColumnMime).toInt(&ok);
  if (!ok) return;
  event->acceptProposedAction();
  emit columnDropped(column);
}

bool GroupPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* chip = qobject_cast<QLabel*>(watched);
  if (!chip || !chips_.contains(chip)) return QFrame::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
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

// ---------------------------------------------------------------- column strips

void ColumnStrip::SetCells(const QList<QWidget*>& cells) {
  qDeleteAll(cells_);
  cells_ = cells;
  int height = 0;
  for (QWidget* cell : cells_) {
    cell->setParent(this);
    cell->show();
    height = std::max(height, cell->sizeHint().height());
  }
  setFixedHeight(height);
  Relayout();
}

void ColumnStrip::Attach(QAbstractItemView* view, QHeaderView* header) {
  for (const auto& connection : connections_) disconnect(connection);
  connections_.clear();
  view_ = view;
  header_ = header;
  const auto relayout = [this] { Relayout(); };
  connections_ << connect(header, &QHeaderView::sectionResized, this, relayout)
               << connect(header, &QHeaderView::sectionMoved, this, relayout)
               << connect(header, &QHeaderView::geometriesChanged, this, relayout)
               << connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, relayout);
  Relayout();
}

void ColumnStrip::Relayout() {
  if (!view_ || !header_) return;
  const int dx = view_->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
  for (int column = 0; column < cells_.size(); ++column) {
    QWidget* cell = cells_[column];
    if (column >= header_->count() || header_->isSectionHidden(column)) {
      cell->hide();
      continue;
    }
    cell->setGeometry(dx + header_->sectionViewportPosition(column), 0, header_->sectionSize(column), height());
    cell->show();
  }
}

void ColumnStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void ColumnStrip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Relayout();
}

// ---------------------------------------------------------------- the grid

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent),
      proxy_(new GridFilterProxy(this)),
      groupPanel_(new GroupPanel(this)),
      filterRow_(new ColumnStrip(this)),
      stack_(new QStackedWidget(this)),
      table_(new QTableView(stack_)),
      tree_(new QTreeView(stack_)),
      treeModel_(new QStandardItemModel(this)),
      footer_(new ColumnStrip(this)),
      separators_(LocaleNumberSeparators()),
      delegate_(new GridEditDelegate(this)) {
  setAcceptDrops(true);  // a group dragged back from the panel ungroups
  filterRow_->setObjectName("filterRow");
  footer_->setObjectName("footer");
  table_->setObjectName("gridTable");
  tree_->setObjectName("gridTree");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(groupPanel_);
  layout->addWidget(filterRow_);
  layout->addWidget(stack_, 1);
  layout->addWidget(footer_);

  table_->setHorizontalHeader(new GridHeader(table_));
  table_->horizontalHeader()->setSectionsClickable(true);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAlternatingRowColors(true);
  table_->setWordWrap(false);
  tree_->setHeader(new GridHeader(tree_));
  tree_->setModel(treeModel_);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setUniformRowHeights(true);
  tree_->setAlternatingRowColors(true);
  stack_->addWidget(table_);
  stack_->addWidget(tree_);

  table_->setItemDelegate(delegate_);
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!sortable_) return;
    const QHeaderView* header = table_->horizontalHeader();
    SortBy(column, header->sortIndicatorSection() == column ? header->sortIndicatorOrder() : Qt::AscendingOrder);
  });
  connect(groupPanel_, &GroupPanel::columnDropped, this, &DataGrid::GroupBy);
  connect(groupPanel_, &GroupPanel::ungroupRequested, this, &DataGrid::Ungroup);
  // The heading's context menu groups too, for users who do not drag.
  for (QHeaderView* header : {table_->horizontalHeader(), tree_->header()}) {
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& pos) {
      const int column = header->logicalIndexAt(pos);
      if (column < 0) return;
      QMenu menu;
      if (groupColumns_.contains(column)) {
        menu.addAction("Ungroup", this, [this, column] { Ungroup(column); });
      } else {
        menu.addAction("Group by This Column", this, [this, column] { GroupBy(column); });
      }
      menu.exec(header->viewport()->mapToGlobal(pos));
    });
  }
  connect(proxy_, &QAbstractItemModel::modelReset, this, &DataGrid::Refresh);
  connect(proxy_, &QAbstractItemModel::layoutChanged, this, &DataGrid::Refresh);
  // Rows and cells change one at a time (a model filled row by row, an
  // edit): one refresh once the changes of this turn of the event loop are in.
  connect(proxy_, &QAbstractItemModel::rowsInserted, this, &DataGrid::RequestRefresh);
  connect(proxy_, &QAbstractItemModel::rowsRemoved, this, &DataGrid::RequestRefresh);
  connect(proxy_, &QAbstractItemModel::dataChanged, this, &DataGrid::RequestRefresh);
  UpdateStack();
}

DataGrid::~DataGrid() = default;

void DataGrid::SetModel(QAbstractItemModel* model) {
  model_ = model;
  proxy_->setSourceModel(model);
  table_->setModel(proxy_);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  QList<QWidget*> filters;
  QList<QWidget*> footers;
  for (int column = 0; column < model->columnCount(); ++column) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString("filter%1").arg(column));
    edit->setPlaceholderText("filter");
    edit->setClearButtonEnabled(true);
    connect(edit, &QLineEdit::textChanged, this,
            [this, column](const QString& text) { proxy_->SetFilterText(column, text); });
    filters << edit;
    auto* label = new QLabel;
    label->setObjectName(QString("footer%1").arg(column));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMargin(2);
    footers << label;
  }
  filterRow_->SetCells(filters);
  footer_->SetCells(footers);
  pendingInsert_ = -1;
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            const int row = current.isValid() ? proxy_->mapToSource(current).row() : -1;
            if (row != pendingInsert_) pendingInsert_ = -1;  // moving on posts an inserted row
            emit currentRowChanged(row);
          });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { pendingInsert_ = -1; });
  Refresh();
}

// ---------------------------------------------------------------- editing

void DataGrid::SetEditable(bool editable) {
  table_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::NoEditTriggers);
}

void DataGrid::SetSpinColumn(int column, double low, double high, double step, int decimals) {
  delegate_->spins[column] = {low, high, step, decimals};
}

void DataGrid::SetMaxLength(int column, int length) { delegate_->maxLengths[column] = length; }

void DataGrid::SetSortingEnabled(bool enabled) {
  sortable_ = enabled;
  table_->horizontalHeader()->setSortIndicatorShown(enabled);
}

int DataGrid::CurrentRow() const {
  const QModelIndex current = table_->currentIndex();
  return current.isValid() ? proxy_->mapToSource(current).row() : -1;
}

void DataGrid::SetCurrentRow(int row) {
  if (!model_ || row < 0 || row >= model_->rowCount()) return;
  const int column = std::max(table_->currentIndex().column(), 0);
  const QModelIndex index = proxy_->mapFromSource(model_->index(row, column));
  if (!index.isValid()) return;
  table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table_->scrollTo(index);
}

// Navigation follows the rows as shown.
void DataGrid::First() {
  if (proxy_->rowCount() > 0) SetCurrentRow(proxy_->mapToSource(proxy_->index(0, 0)).row());
}

void DataGrid::Last() {
  if (proxy_->rowCount() > 0) SetCurrentRow(proxy_->mapToSource(proxy_->index(proxy_->rowCount() - 1, 0)).row());
}

void DataGrid::Prior() {
  const int shown = table_->currentIndex().row();
  if (shown > 0) SetCurrentRow(proxy_->mapToSource(proxy_->index(shown - 1, 0)).row());
}

void DataGrid::Next() {
  const int shown = table_->currentIndex().row();
  if (shown < 0) {
    First();
  } else if (shown + 1 < proxy_->rowCount()) {
    SetCurrentRow(proxy_->mapToSource(proxy_->index(shown + 1, 0)).row());
  }
}

bool DataGrid::isEditing() const { return delegate_->openEditor() != nullptr; }

void DataGrid::Post() {
  if (QWidget* editor = delegate_->openEditor()) {
    emit delegate_->commitData(editor);
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  pendingInsert_ = -1;
}

void DataGrid::Cancel() {
  if (QWidget* editor = delegate_->openEditor()) {
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  }
  if (model_ && pendingInsert_ >= 0 && pendingInsert_ < model_->rowCount()) {
    const int row = pendingInsert_;
    pendingInsert_ = -1;
    model_->removeRows(row, 1);
  }
  pendingInsert_ = -1;
}

void DataGrid::InsertRow() {
  if (!model_) return;
  Post();
  const int current = CurrentRow();
  const int row = current < 0 ? model_->rowCount() : current;
  if (!model_->insertRows(row, 1)) return;
  SetCurrentRow(row);
  pendingInsert_ = row;  // after the move, which posts the row that was pending
  table_->setFocus();
}

bool DataGrid::DeleteCurrentRow() {
  const int row = CurrentRow();
  if (!model_ || row < 0) return false;
  if (confirmDelete && !confirmDelete()) return false;
  if (QWidget* editor = delegate_->openEditor()) {
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  }
  pendingInsert_ = -1;
  if (!model_->removeRows(row, 1)) return false;
  if (model_->rowCount() > 0) SetCurrentRow(std::min(row, model_->rowCount() - 1));
  emit currentRowChanged(CurrentRow());
  return true;
}

void DataGrid::SetSeparators(const NumberSeparators& separators) {
  separators_ = separators;
  UpdateFooter();
}

void DataGrid::SetSummary(int column, const Summary& summary) {
  summaries_[column] = summary;
  UpdateFooter();
}

void DataGrid::SetFooterVisible(bool visible) { footer_->setVisible(visible); }
void DataGrid::SetGroupPanelVisible(bool visible) { groupPanel_->setVisible(visible); }
void DataGrid::SetFilterRowVisible(bool visible) { filterRow_->setVisible(visible); }

void DataGrid::SetFilterKind(int column, FilterKind kind) {
  proxy_->SetFilterKind(column, kind);
  if (QLineEdit* edit = filterEdit(column)) {
    edit->setPlaceholderText(kind == FilterKind::ValueEquals ? "equals" : "contains");
  }
}

void DataGrid::SetFilterText(int column, const QString& text) {
  if (QLineEdit* edit = filterEdit(column)) {
    edit->setText(text);  // the edit passes it on
  } else {
    proxy_->SetFilterText(column, text);
  }
}

QLineEdit* DataGrid::filterEdit(int column) const { return qobject_cast<QLineEdit*>(filterRow_->cell(column)); }

void DataGrid::SortBy(int column, Qt::SortOrder order) {
  table_->horizontalHeader()->setSortIndicator(column, order);
  proxy_->sort(column, order);
}

void DataGrid::GroupBy(int column) {
  if (!model_ || column < 0 || column >= model_->columnCount() || groupColumns_.contains(column)) return;
  groupColumns_.append(column);
  UpdateStack();
  Refresh();
}

void DataGrid::Ungroup(int column) {
  if (!groupColumns_.removeOne(column)) return;
  UpdateStack();
  Refresh();
}

void DataGrid::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kGroupMime)) event->acceptProposedAction();
}

void DataGrid::dropEvent(QDropEvent* event) {
  bool ok = false;
  const int column = event->mimeData()->data(kGroupMime).toInt(&ok);
  if (!ok) return;
  event->acceptProposedAction();
  Ungroup(column);
}

void DataGrid::SuspendViews() {
  suspended_ = true;
  proxy_->setDynamicSortFilter(false);
  stack_->setUpdatesEnabled(false);
}

void DataGrid::ResumeViews() {
  suspended_ = false;
  proxy_->setDynamicSortFilter(true);
  proxy_->invalidate();
  stack_->setUpdatesEnabled(true);
  Refresh();
}

void DataGrid::UpdateStack() {
  const bool grouped = !groupColumns_.isEmpty();
  stack_->setCurrentWidget(grouped ? static_cast<QWidget*>(tree_) : table_);
  QHeaderView* header = grouped ? tree_->header() : table_->horizontalHeader();
  QAbstractItemView* view = grouped ? static_cast<QAbstractItemView*>(tree_) : table_;
  filterRow_->Attach(view, header);
  footer_->Attach(view, header);
  QStringList captions;
  if (model_) {
    for (int column : groupColumns_) captions << model_->headerData(column, Qt::Horizontal).toString();
  }
  groupPanel_->SetGroups(groupColumns_, captions);
}

void DataGrid::RequestRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (refreshPending_) Refresh();
  });
}

void DataGrid::Refresh() {
  refreshPending_ = false;
  if (suspended_ || !model_) return;
  if (!groupColumns_.isEmpty()) RebuildTree();
  UpdateFooter();
}

QList<int> DataGrid::VisibleColumns() const {
  QList<int> columns;
  const QHeaderView* header = table_->horizontalHeader();
  if (!model_) return columns;
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (!header->isSectionHidden(logical)) columns << logical;
  }
  return columns;
}

std::vector<int> DataGrid::DisplayedProxyRows() const {
  std::vector<int> rows(static_cast<size_t>(proxy_->rowCount()));
  std::iota(rows.begin(), rows.end(), 0);
  if (!groupColumns_.isEmpty()) {
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
      for (int column : groupColumns_) {
        const QVariant va = proxy_->index(a, column).data(Qt::EditRole);
        const QVariant vb = proxy_->index(b, column).data(Qt::EditRole);
        if (ValueLess(va, vb)) return true;
        if (ValueLess(vb, va)) return false;
      }
      return false;
    });
  }
  return rows;
}

void DataGrid::RebuildTree() {
  const int columns = proxy_->columnCount();
  // Rebuilding resets the tree's columns: keep their widths, or at first take the table's.
  QList<int> widths;
  const bool treeHasColumns = treeModel_->columnCount() == columns;
  for (int column = 0; column < columns; ++column) {
    widths << (treeHasColumns ? tree_->columnWidth(column) : table_->columnWidth(column));
  }
  treeModel_->clear();
  QStringList headings;
  for (int column = 0; column < columns; ++column) headings << model_->headerData(column, Qt::Horizontal).toString();
  treeModel_->setHorizontalHeaderLabels(headings);
  const std::vector<int> rows = DisplayedProxyRows();

  // Rows are ordered by every group column, so each group is one run.
  struct Builder {
    DataGrid& grid;
    int columns;
    void Build(QStandardItem* parent, std::vector<int>::const_iterator begin, std::vector<int>::const_iterator end,
               int level) {
      if (level == grid.groupColumns_.size()) {
        for (auto it = begin; it != end; ++it) {
          QList<QStandardItem*> cells;
          for (int column = 0; column < columns; ++column) {
            const QModelIndex index = grid.proxy_->index(*it, column);
            auto* item = new QStandardItem(index.data(Qt::DisplayRole).toString());
            const QVariant alignment = index.data(Qt::TextAlignmentRole);
            if (alignment.isValid()) item->setTextAlignment(Qt::Alignment(alignment.toInt()));
            cells << item;
          }
          parent->appendRow(cells);
        }
        return;
      }
      const int column = grid.groupColumns_[level];
      const QString caption = grid.model_->headerData(column, Qt::Horizontal).toString();
      while (begin != end) {
        const QVariant key = grid.proxy_->index(*begin, column).data(Qt::EditRole);
        auto runEnd = std::find_if(begin, end, [&](int row) {
          const QVariant value = grid.proxy_->index(row, column).data(Qt::EditRole);
          return ValueLess(key, value) || ValueLess(value, key);
        });
        const QString shown = grid.proxy_->index(*begin, column).data(Qt::DisplayRole).toString();
        auto* group = new QStandardItem(QString("%1: %2 (%3)").arg(caption, shown).arg(runEnd - begin));
        group->setData(static_cast<int>(runEnd - begin), Qt::UserRole);
        parent->appendRow(group);
        Build(group, begin, runEnd, level + 1);
        begin = runEnd;
      }
    }
  };
  Builder{*this, columns}.Build(treeModel_->invisibleRootItem(), rows.cbegin(), rows.cend(), 0);
  // Group rows span the whole width.
  std::function<void(const QModelIndex&)> span = [&](const QModelIndex& parent) {
    for (int row = 0; row < treeModel_->rowCount(parent); ++row) {
      const QModelIndex index = treeModel_->index(row, 0, parent);
      if (treeModel_->hasChildren(index)) {
        tree_->setFirstColumnSpanned(row, parent, true);
        span(index);
      }
    }
  };
  span(QModelIndex());
  tree_->expandAll();
  for (int column = 0; column < columns; ++column) tree_->setColumnWidth(column, widths[column]);
}

void DataGrid::UpdateFooter() {
  footerTexts_.clear();
  for (const auto& [column, summary] : summaries_) {
    if (column >= proxy_->columnCount()) continue;
    double sum = 0;
    int count = 0;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
      const QVariant value = proxy_->index(row, column).data(Qt::EditRole);
      if (!value.isValid() || value.isNull()) continue;
      if (summary.kind != SummaryKind::Count && !IsNumber(value)) continue;
      sum += value.toDouble();
      ++count;
    }
    QString text;
    switch (summary.kind) {
      case SummaryKind::Sum:
        text = QString::fromStdString(FormatFloat(summary.pattern, sum, separators_));
        break;
      case SummaryKind::Average:
        if (count > 0) text = QString::fromStdString(FormatFloat(summary.pattern, sum / count, separators_));
        break;
      case SummaryKind::Count:
        text = QString::fromStdString(FormatFloat(summary.pattern, count, separators_));
        break;
    }
    footerTexts_[column] = text;
  }
  for (int column = 0; column < proxy_->columnCount(); ++column) {
    if (auto* label = qobject_cast<QLabel*>(footer_->cell(column))) label->setText(FooterText(column));
  }
}

QString DataGrid::FooterText(int column) const {
  if (refreshPending_) const_cast<DataGrid*>(this)->Refresh();  // the footer of what the model holds now
  const auto found = footerTexts_.find(column);
  return found == footerTexts_.end() ? QString() : found->second;
}

QStringList DataGrid::DisplayedCaptions() const {
  QStringList captions;
  for (int column : VisibleColumns()) captions << model_->headerData(column, Qt::Horizontal).toString();
  return captions;
}

int DataGrid::DisplayedRowCount() const { return proxy_->rowCount(); }

QStringList DataGrid::DisplayedRow(int row) const {
  const std::vector<int> rows = DisplayedProxyRows();
  QStringList cells;
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return cells;
  for (int column : VisibleColumns()) {
    cells << proxy_->index(rows[static_cast<size_t>(row)], column).data(Qt::DisplayRole).toString();
  }
  return cells;
}

void DataGrid::ExportToText(const std::string& path) const {
  const QList<int> columns = VisibleColumns();
  std::vector<std::string> captions;
  for (const QString& caption : DisplayedCaptions()) captions.push_back(caption.toStdString());
  std::vector<TsvRow> rows;
  for (int row : DisplayedProxyRows()) {
    std::vector<std::string>& cells = rows.emplace_back();
    for (int column : columns) {
      const QModelIndex index = proxy_->index(row, column);
      const QVariant raw = index.data(kRawTextRole);
      cells.push_back(raw.isValid() ? raw.toByteArray().toStdString()
                                    : index.data(Qt::DisplayRole).toString().toStdString());
    }
  }
  WriteFileAtomically(path, ExportRowsText(captions, rows));
}

void DataGrid::ExportToXlsx(const std::string& path) const {
  const QList<int> columns = VisibleColumns();
  XlsxSheet sheet;
  for (const QString& caption : DisplayedCaptions()) sheet.headings.push_back(caption.toStdString());
  for (int row : DisplayedProxyRows()) {
    std::vector<XlsxCell>& cells = sheet.rows.emplace_back();
    for (int column : columns) {
      const QModelIndex index = proxy_->index(row, column);
      const QVariant value = index.data(Qt::EditRole);
      if (!value.isValid() || value.isNull()) {
        cells.emplace_back(std::monostate());
      } else if (IsNumber(value)) {
        cells.emplace_back(value.toDouble());
      } else {
        cells.emplace_back(index.data(Qt::DisplayRole).toString().toStdString());
      }
    }
  }
  if (!summaries_.empty()) {
    for (int column : columns) {
      const QString footer = FooterText(column);
      sheet.footer.push_back(footer.isEmpty() ? XlsxCell(std::monostate()) : XlsxCell(footer.toStdString()));
    }
  }
  WriteXlsx(path, sheet);
}

}  // namespace kestar
