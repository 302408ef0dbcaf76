// GridFilterProxy, GroupTreeModel, GridEditDelegate, GridHeader, GroupPanel, ColumnStrip: DataGrid's inner pieces.
//
// The filtering and sorting proxy, the heading row that can be dragged onto
// the group panel, the group panel, and the strips of per-column cells
// (filter row, footer) that follow the columns.
#pragma once

#include <QAbstractProxyModel>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <sys/mman.h>

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "gui/widgets/DataGrid.h"

class QAbstractItemView;
class QLabel;

namespace kestar {

inline constexpr const char* kColumnMime = "application/x-kestar-grid-column";
inline constexpr const char* kGroupMime = "application/x-kestar-grid-group";

// Large per-row arrays take pages of their own, given back to the system
// when freed: a grid over a million rows makes and drops many of them, and
// the heap would keep the room of every one it ever held.
template <class T>
struct PageAllocator {
  using value_type = T;
  static constexpr size_t kMappedBytes = size_t{1} << 20;
  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) {}  // NOLINT: converts like std::allocator
  T* allocate(size_t n) {
    if (n * sizeof(T) < kMappedBytes) return std::allocator<T>().allocate(n);
    void* pages = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(pages);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kMappedBytes) {
      std::allocator<T>().deallocate(p, n);
    } else {
      munmap(p, n * sizeof(T));
    }
  }
  template <class U>
  bool operator==(const PageAllocator<U>&) const {
    return true;
  }
};
template <class T>
using RowVector = std::vector<T, PageAllocator<T>>;

bool IsNumber(const QVariant& value);
// Order of two cell values: empty first, numbers by value, texts by character codes.
bool ValueLess(const QVariant& a, const QVariant& b);

// The rows a grid shows, as row numbers of the source: the source's order
// until sorted, then a stable sort of the row numbers by the sort column;
// the filters keep the rows that pass. Nothing is worked out until a view
// or the grid asks, and nothing per row is kept beyond its number and its
// rank in the columns that were sorted, filtered, grouped or summed.
//
// A column's values are read once into ranks (a row's rank among the
// column's distinct values, ordered as ValueLess orders them), kept until
// the source changes them: sorting and grouping are counting sorts of
// ranks, a filter is tried once per distinct value (rows of equal values
// show equal texts).
//
// A flat table only. Without a sort or a filter the proxy is the source row
// for row, and passes every change on as it is, so that an edited or
// inserted row keeps its place, its selection and its editor; otherwise a
// change of rows resets it.
class GridFilterProxy : public QAbstractProxyModel {
  Q_OBJECT
 public:
  explicit GridFilterProxy(QObject* parent) : QAbstractProxyModel(parent) {}

  void setSourceModel(QAbstractItemModel* model) override;
  void SetFilterKind(int column, DataGrid::FilterKind kind);
  void SetFilterText(int column, const QString& text);
  bool filtering() const;
  // column -1: the source's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Works out the rows shown afresh when next asked.
  void invalidate();

  // The source row shown as `row`.
  int SourceRow(int row) const;
  // The source rows in shown order; nullptr when every source row is shown in its order.
  const RowVector<int>* shownRows() const;
  struct Ranks {
    RowVector<int> of;     // by source row
    RowVector<int> first;  // by rank: the first source row of that value
    int empty = -1;        // the rank of the empty value; -1 when there is none
  };
  const Ranks& RanksOf(int column) const;
  // The value of a rank of a column (Qt::EditRole).
  QVariant RankValue(int column, int rank) const;
  // Drops the ranks of every column but these, the sort column and the
  // filtered ones: what a grid no longer groups by costs no memory.
  void KeepRanksOf(const QList<int>& columns);

  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct Filter {
    DataGrid::FilterKind kind = DataGrid::FilterKind::TextContains;
    QString text;
    double number = 0;  // the text read as a number, when it is one
    bool isNumber = false;
  };
  bool Identity() const { return sortColumn_ < 0 && !filtering(); }
  bool Passes(const Filter& filter, int sourceRow, int column) const;
  void Compute() const;
  void Forget(bool values) const;  // the shown rows, and the ranks too when `values`
  void Reset();                    // the shown rows change: the views start again
  void DropColumns(int first, int last);
  void Connect(QAbstractItemModel* model);

  std::map<int, Filter> filters_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  mutable std::map<int, Ranks> ranks_;
  mutable bool computed_ = false;
  mutable RowVector<int> shown_;    // source rows in shown order; unused while Identity()
  mutable bool inOrder_ = true;     // the rows shown are the source's, in its order
  mutable RowVector<int> inverse_;  // proxy row by source row, -1 when hidden; made when asked
  bool forwarding_ = false;         // a change of the source is being passed on as it is
  QList<QMetaObject::Connection> connections_;
};

class GroupTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit GroupTreeView(QWidget* parent) : QTreeView(parent) {}

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The grouped rows as a tree, made on demand from the rows in group order:
// a group row per run of equal values (its first cell "Caption: value
// (count)"), the data rows under the groups of the last level. Nothing per
// data row is stored beyond its number.
class GroupTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit GroupTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

  // `order`: rows of `rows` (the filtered, sorted proxy) in group order.
  void Rebuild(const GridFilterProxy* rows, const QList<int>& groupColumns, RowVector<int> order);
  void Clear();
  const RowVector<int>& order() const { return order_; }
  bool IsGroup(const QModelIndex& index) const { return NodeOf(index) >= 0; }
  // Every group row, parents before their children.
  std::vector<QModelIndex> GroupIndexes() const;
  // The groups of each level, the first level first.
  const std::vector<int>& levelSizes() const { return levelSizes_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // The groups level by level, each group's children together; a group's
  // rows in order_ end where the next group of its level begins.
  struct Node {
    int parent = -1;  // -1: a top group
    int begin = 0;    // its first row in order_
    int firstChild = 0;
  };
  // The group an index is; -1 for a data row.
  int NodeOf(const QModelIndex& index) const;
  int Level(int id) const;
  int End(int id) const;
  int RowInParent(int id) const;
  int ChildCount(int id) const;

  const GridFilterProxy* rows_ = nullptr;
  QList<int> groupColumns_;
  RowVector<int> order_;
  RowVector<Node> nodes_;
  std::vector<int> levelStart_{0};  // the first group of each level, and the end of the last
  int topCount_ = 0;
  int columns_ = 0;
  std::vector<int> levelSizes_;
};

// The editors of in-place editing; it knows the editor that is open, so
// that the grid can store or drop its value.
class GridEditDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Spin {
    double low = 0;
    double high = 1;
    double step = 0.1;
    int decimals = 2;
  };
  explicit GridEditDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  std::map<int, Spin> spins;
  std::map<int, int> maxLengths;

  QWidget* openEditor() const { return editor_; }

 protected:
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 private:
  mutable QPointer<QWidget> editor_;
};

// A heading row whose sections can be dragged out, onto the group panel.
class GridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint pressPos_;
  int pressSection_ = -1;
};

class GroupPanel : public QFrame {
  Q_OBJECT
 public:
  explicit GroupPanel(QWidget* parent);
  void SetGroups(const QList<int>& columns, const QStringList& captions);
  QList<QLabel*> chips() const { return chips_; }

 signals:
  void columnDropped(int column);
  void ungroupRequested(int column);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* hint_;
  QList<QLabel*> chips_;
  QPoint pressPos_;
};

// A filter cell: Enter applies the filter (it already follows the text) and
// goes no further, so it never reaches a dialog's default button.
class FilterEdit : public QLineEdit {
 public:
  explicit FilterEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// One cell per column, kept under the columns of the attached view.
class ColumnStrip : public QWidget {
  Q_OBJECT
 public:
  explicit ColumnStrip(QWidget* parent) : QWidget(parent) {}
  void SetCells(const QList<QWidget*>& cells);
  QWidget* cell(int column) const { return column >= 0 && column < cells_.size() ? cells_[column] : nullptr; }
  void Attach(QAbstractItemView* view, QHeaderView* header);
  void Relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QList<QWidget*> cells_;
  QAbstractItemView* view_ = nullptr;
  QHeaderView* header_ = nullptr;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace kestar
