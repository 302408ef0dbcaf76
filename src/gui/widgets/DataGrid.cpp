#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Bytes.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/widgets/DataGridParts.h"

namespace kestar {

NumberSeparators LocaleNumberSeparators() {
  const QLocale locale = QLocale::system();
  return NumberSeparators{Bytes(locale.decimalPoint()), Bytes(locale.groupSeparator())};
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
  if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {  // no copies on the common path
    return *static_cast<const QString*>(a.constData()) < *static_cast<const QString*>(b.constData());
  }
  if (IsNumber(a) && IsNumber(b)) return a.toDouble() < b.toDouble();
  return a.toString() < b.toString();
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
      tree_(new GroupTreeView(stack_)),
      treeModel_(new GroupTreeModel(this)),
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
  const auto stale = [this] { groupsStale_ = true; };
  connect(proxy_, &QAbstractItemModel::modelReset, this, stale);
  connect(proxy_, &QAbstractItemModel::layoutChanged, this, stale);
  connect(proxy_, &QAbstractItemModel::rowsInserted, this, stale);
  connect(proxy_, &QAbstractItemModel::rowsRemoved, this, stale);
  connect(proxy_, &QAbstractItemModel::dataChanged, this, stale);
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
    auto* edit = new FilterEdit;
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

// ---------------------------------------------------------------- views

void DataGrid::SuspendViews() {
  suspended_ = true;
  treeModel_->Clear();  // it reads rows that may go
  groupsStale_ = true;
  stack_->setUpdatesEnabled(false);
}

void DataGrid::ResumeViews() {
  suspended_ = false;
  stack_->setUpdatesEnabled(true);
  proxy_->invalidate();  // its reset refreshes the grid once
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
  if (!groupColumns_.isEmpty()) {
    RebuildTree();
  } else if (treeModel_->rowCount() > 0) {
    treeModel_->Clear();
  }
  UpdateFooter();
  QList<int> used = groupColumns_;
  for (const auto& entry : summaries_) used << entry.first;
  proxy_->KeepRanksOf(used);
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

}  // namespace kestar
