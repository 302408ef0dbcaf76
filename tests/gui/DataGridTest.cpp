// The shared data grid over a small item model: filters, footer summaries,
// sorting, grouping by drag and drop, suspension and both exports.
#include <QAbstractTableModel>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/DataGridParts.h"
#include "gui/widgets/XlsxExport.h"
#include "platform/TextFile.h"

namespace kestar {

// One text column read as bytes, its distinct texts numbered by the model
// (out of order, some ids unused) or, with `numbered` off, not at all.
class ByteModel : public QAbstractTableModel, public GridByteColumns {
 public:
  ByteModel(std::vector<std::string> byId, std::vector<uint32_t> ids, bool numbered)
      : byId_(std::move(byId)), ids_(std::move(ids)), numbered_(numbered) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    const std::string_view text = BytesAt(index.row(), 0);
    if (text.empty() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return DecodeText(text);
  }
  QVariant headerData(int /*section*/, Qt::Orientation /*orientation*/, int role) const override {
    return role == Qt::DisplayRole ? QVariant("Name") : QVariant();
  }
  bool IsByteColumn(int column) const override { return column == 0; }
  std::string_view BytesAt(int row, int /*column*/) const override { return byId_[ids_[static_cast<size_t>(row)]]; }
  QString DecodeText(std::string_view bytes) const override {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  uint32_t TextIdCount(int column) const override {
    return numbered_ && column == 0 ? static_cast<uint32_t>(byId_.size()) : 0;
  }
  uint32_t TextIdAt(int row, int /*column*/) const override { return ids_[static_cast<size_t>(row)]; }
  std::string_view TextOfId(uint32_t id, int /*column*/) const override { return byId_[id]; }

 private:
  std::vector<std::string> byId_;
  std::vector<uint32_t> ids_;
  bool numbered_;
};

class DataGridTest : public QObject {
  Q_OBJECT

 private:
  QStandardItemModel model_;
  std::unique_ptr<DataGrid> grid_;

  void AddRow(const QString& name, QVariant count, QVariant score) {
    QList<QStandardItem*> row;
    for (const QVariant& value : {QVariant(name), count, score}) {
      auto* item = new QStandardItem;
      item->setData(value, Qt::EditRole);
      row << item;
    }
    model_.appendRow(row);
  }

  void Drop(QWidget* target, const char* format, int column) {
    QMimeData mime;
    mime.setData(format, QByteArray::number(column));
    const QPointF centre = target->rect().center();
    QDragEnterEvent enter(centre.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(centre, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }

 private slots:
  void init() {
    model_.clear();
    model_.setHorizontalHeaderLabels({"Name", "Count", "Score"});
    AddRow("beta", 1, 2.5);
    AddRow("alpha", 1234, 1.5);
    AddRow("gamma", 3, QVariant());
    AddRow("alphabet", 5, 4.25);
    grid_ = std::make_unique<DataGrid>();
    grid_->SetSeparators(NumberSeparators{".", ","});
    grid_->SetModel(&model_);
    grid_->SetSummary(0, {DataGrid::SummaryKind::Count, "Total ,0"});
    grid_->SetSummary(1, {DataGrid::SummaryKind::Sum, ",0"});
    grid_->SetSummary(2, {DataGrid::SummaryKind::Average, ",0.00"});
    grid_->SetFilterKind(1, DataGrid::FilterKind::ValueEquals);
    grid_->resize(600, 400);
    grid_->show();
  }

  void cleanup() { grid_.reset(); }

  void footerSummariesFollowTheFilters() {
    QCOMPARE(grid_->FooterText(0), QString("Total 4"));
    QCOMPARE(grid_->FooterText(1), QString("1,243"));
    QCOMPARE(grid_->FooterText(2), QString("2.75"));  // the empty score is left out
    QVERIFY(grid_->FooterText(2 + 1).isEmpty());
    QCOMPARE(grid_->findChild<QLabel*>("footer0")->text(), QString("Total 4"));

    QTest::keyClicks(grid_->filterEdit(0), "ALPHA");  // text contains, any case
    QCOMPARE(grid_->DisplayedRowCount(), 2);
    QCOMPARE(grid_->FooterText(0), QString("Total 2"));
    QCOMPARE(grid_->FooterText(1), QString("1,239"));
    grid_->SetFilterText(0, "");
    grid_->SetFilterText(1, "5");  // value equals: 5, not 1234 or 3
    QCOMPARE(grid_->DisplayedRowCount(), 1);
    QCOMPARE(grid_->DisplayedRow(0), (QStringList{"alphabet", "5", "4.25"}));
  }

  void sortingByAColumn() {
    grid_->SortBy(1, Qt::DescendingOrder);
    QCOMPARE(grid_->DisplayedRow(0).first(), QString("alpha"));
    QCOMPARE(grid_->DisplayedRow(3).first(), QString("beta"));
    grid_->SortBy(2, Qt::AscendingOrder);  // empty values first
    QCOMPARE(grid_->DisplayedRow(0).first(), QString("gamma"));
    QCOMPARE(grid_->DisplayedRow(1).first(), QString("alpha"));

    // Clicking a heading sorts by it; clicking it again reverses the order.
    QHeaderView* header = grid_->tableView()->horizontalHeader();
    const QPoint count(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, count);
    QCOMPARE(grid_->DisplayedRow(0).first(), QString("beta"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, count);
    QCOMPARE(grid_->DisplayedRow(0).first(), QString("alpha"));
  }

  // Sorting is stable, texts go by QString's order (a prefix first, UTF-16
  // units), and a filter keeps the order; many rows sharing prefixes take
  // the radix sort's every branch.
  void sortingIsStableAndFollowsQStringOrder() {
    model_.removeRows(0, model_.rowCount());
    QStringList names;
    for (int i = 0; i < 300; ++i) {
      const QString name = QString("r%1+s%2").arg(i % 17).arg(i % 5) + (i % 3 ? QString() : QString(QChar(0xE9)));
      names << name;
      AddRow(name, i % 4, QVariant());
    }
    AddRow(QString::fromUcs4(U"\U00010000"), 9, QVariant());
    AddRow(QString(QChar(0xFFFF)), 9, QVariant());
    names << QString::fromUcs4(U"\U00010000") << QString(QChar(0xFFFF));
    grid_->SortBy(0);
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end());
    for (int row = 0; row < sorted.size(); ++row) QCOMPARE(grid_->DisplayedRow(row).first(), sorted[row]);

    grid_->SortBy(1, Qt::DescendingOrder);  // equal counts keep the model's order
    grid_->SetFilterText(0, "R1+");         // r1+, r10+ ... r16+, any case
    QList<int> expected;
    for (int i = 0; i < names.size(); ++i) {
      if (names[i].contains("r1+")) expected << i;
    }
    const auto count = [](int i) { return i < 300 ? i % 4 : 9; };
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return count(a) > count(b); });
    QCOMPARE(grid_->DisplayedRowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
      QCOMPARE(grid_->DisplayedRow(row).first(), names[expected[row]]);
    }
  }

  void groupingByDragAndDrop() {
    AddRow("beta", 7, 1.0);
    Drop(grid_->groupPanel(), kColumnMime, 0);
    QCOMPARE(grid_->groupColumns(), QList<int>{0});
    auto* stack = grid_->findChild<QStackedWidget*>();
    QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(grid_->groupTree()));
    QAbstractItemModel* tree = grid_->groupTree()->model();
    QCOMPARE(tree->rowCount(), 4);
    QCOMPARE(tree->index(0, 0).data().toString(), QString("Name: alpha (1)"));
    QCOMPARE(tree->index(2, 0).data().toString(), QString("Name: beta (2)"));
    QCOMPARE(tree->rowCount(tree->index(2, 0)), 2);
    QVERIFY(grid_->groupTree()->isExpanded(tree->index(2, 0)));  // a small tree opens whole
    QCOMPARE(tree->index(1, 1, tree->index(2, 0)).data().toString(), QString("7"));
    // Grouped rows are exported group by group.
    QCOMPARE(grid_->DisplayedRow(2).first(), QString("beta"));
    QCOMPARE(grid_->DisplayedRow(3).first(), QString("beta"));
    QCOMPARE(grid_->groupPanel()->chips().size(), 1);

    // The group dragged back onto the grid ungroups.
    Drop(grid_.get(), kGroupMime, 0);
    QVERIFY(grid_->groupColumns().isEmpty());
    QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(grid_->tableView()));
    QVERIFY(grid_->groupPanel()->chips().isEmpty());

    // Two levels; a double-click on a group ungroups it.
    grid_->GroupBy(1);
    grid_->GroupBy(0);
    QCOMPARE(grid_->groupColumns(), (QList<int>{1, 0}));
    QCOMPARE(grid_->groupPanel()->chips().size(), 2);
    QCOMPARE(tree->index(0, 0).data().toString(), QString("Count: 1 (1)"));
    QCOMPARE(tree->index(0, 0, tree->index(0, 0)).data().toString(), QString("Name: beta (1)"));
    QTest::mouseDClick(grid_->groupPanel()->chips().at(0), Qt::LeftButton);
    QCOMPARE(grid_->groupColumns(), QList<int>{0});
  }

  void numberedTextsSortAndGroupAsTheirBytes() {
    // Ids 1 and 4 are never used; "" is id 5, "beta" comes first.
    const std::vector<std::string> byId = {"beta", "unused", "alpha", "b\xC3\xA9", "nor this", "", "Alpha"};
    const std::vector<uint32_t> ids = {0, 2, 5, 0, 3, 6, 2, 5, 0};
    QList<QStringList> seen[2];
    for (const bool numbered : {false, true}) {
      ByteModel model(byId, ids, numbered);
      DataGrid grid;
      grid.SetModel(&model);
      grid.resize(400, 300);
      grid.show();
      QList<QStringList>& out = seen[numbered ? 1 : 0];
      grid.SortBy(0);
      for (int row = 0; row < grid.DisplayedRowCount(); ++row) out << grid.DisplayedRow(row);
      grid.SortBy(0, Qt::DescendingOrder);
      for (int row = 0; row < grid.DisplayedRowCount(); ++row) out << grid.DisplayedRow(row);
      grid.GroupBy(0);
      const QAbstractItemModel* tree = grid.groupTree()->model();
      QStringList captions;
      for (int group = 0; group < tree->rowCount(); ++group) captions << tree->index(group, 0).data().toString();
      out << captions;
    }
    QCOMPARE(seen[1], seen[0]);
    QCOMPARE(seen[1].first(), QStringList{""});
    QCOMPARE(seen[1].last(), (QStringList{"Name:  (2)", "Name: Alpha (1)", "Name: alpha (2)", "Name: beta (3)",
                                          QString("Name: b") + QChar(0xE9) + " (1)"}));
  }

  void suspendedViewsCatchUpOnResume() {
    grid_->SortBy(1);
    grid_->SuspendViews();
    AddRow("delta", 2, 0.0);
    QCOMPARE(grid_->FooterText(0), QString("Total 4"));
    grid_->ResumeViews();
    QCOMPARE(grid_->FooterText(0), QString("Total 5"));
    QCOMPARE(grid_->DisplayedRow(1).first(), QString("delta"));  // sorted in place
  }

  void exportToTextWritesTheRowsAsShown() {
    QTemporaryDir dir;
    AddRow("x", 9, 1.0);
    grid_->SetFilterText(0, "a");
    grid_->SortBy(1, Qt::DescendingOrder);
    const QString path = dir.filePath("rows.txt");
    grid_->ExportToText(path.toStdString());
    QCOMPARE(test::ReadFile(path), QByteArray("Name\tCount\tScore\r\n\r\n"
                                              "alpha\t1234\t1.5\r\n"
                                              "alphabet\t5\t4.25\r\n"
                                              "gamma\t3\t\r\n"
                                              "beta\t1\t2.5\r\n"));
  }

  void exportToXlsxWritesNumbersTextsAndFooter() {
    QTemporaryDir dir;
    grid_->SetFilterText(0, "alpha");
    const QString path = dir.filePath("rows.xlsx");
    grid_->ExportToXlsx(path.toStdString());
    const QByteArray sheet = test::ZipMember(path, "xl/worksheets/sheet1.xml");
    const QByteArray strings = test::ZipMember(path, "xl/sharedStrings.xml");
    QVERIFY2(!sheet.isEmpty(), "no worksheet in the file");
    QVERIFY(sheet.contains("<c r=\"B2\"><v>1234</v></c>"));
    QVERIFY(sheet.contains("<c r=\"C3\"><v>4.25</v></c>"));
    QVERIFY(sheet.contains("r=\"A4\""));  // footer row after two data rows
    QVERIFY(!sheet.contains("r=\"A5\""));
    for (const char* text : {"Name", "Count", "Score", "alpha", "alphabet"}) {
      QVERIFY2(strings.contains(QByteArray(">") + text + "<"), text);
    }
    QVERIFY(!strings.contains(">beta<"));
    // The footer holds numbers a spreadsheet computes with, shown as the grid shows them.
    struct Expected {
      const char* ref;
      const char* value;
      const char* format;
    };
    for (const Expected& expected : {Expected{"A4", "2", "\"Total \"#,##0"}, Expected{"B4", "1239", "#,##0"},
                                     Expected{"C4", "2.875", "#,##0.00"}}) {
      const test::XlsxCellInfo cell = test::XlsxCellAt(path, expected.ref);
      QCOMPARE(cell.type, QString("n"));
      QCOMPARE(cell.value, QString(expected.value));
      QCOMPARE(cell.format, QString(expected.format));
    }
  }

  void xlsxNumberFormatsOfDisplayPatterns() {
    const std::vector<std::pair<const char*, const char*>> cases{{",0", "#,##0"},
                                                                 {",0.00", "#,##0.00"},
                                                                 {"0.0", "0.0"},
                                                                 {"Total ,0", "\"Total \"#,##0"},
                                                                 {"% 0.00", "\"% \"0.00"},
                                                                 {"Count = ,0", "\"Count = \"#,##0"},
                                                                 {"none", ""}};
    for (const auto& [pattern, format] : cases) QCOMPARE(XlsxNumberFormat(pattern), std::string(format));
  }

  // A column of percents goes out as fractions in a percent format, its footer too.
  void xlsxPercentColumn() {
    QTemporaryDir dir;
    grid_->SetXlsxFormat(2, "0.00%", 0.01);
    const QString path = dir.filePath("rows.xlsx");
    grid_->ExportToXlsx(path.toStdString());
    const test::XlsxCellInfo row = test::XlsxCellAt(path, "C3");  // alpha, 1.5
    QCOMPARE(row.value, QString("0.015"));
    QCOMPARE(row.format, QString("0.00%"));
    const test::XlsxCellInfo footer = test::XlsxCellAt(path, "C6");  // the average of 2.5, 1.5, 4.25
    QCOMPARE(footer.type, QString("n"));
    QCOMPARE(footer.value.toDouble(), 0.0275);
    QCOMPARE(footer.format, QString("0.00%"));
    QCOMPARE(test::XlsxCellAt(path, "B2").format, QString("General"));  // other columns stay plain numbers
  }

  // Links planted where a scratch file could be looked for (the old fixed
  // name in the system's temporary folder, the staged names beside the
  // output) are neither followed nor removed.
  void xlsxFollowsNoPlantedLink() {
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    test::WriteFile(victim, "secret");
    QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner);
    const QString path = dir.filePath("rows.xlsx");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QStringList planted{QString::fromStdString(std::filesystem::temp_directory_path().string()) + "/kestar-xlsx-" +
                        pid + ".xlsx"};
    for (int n = 0; n < 8; ++n) planted << path + ".tmp" + pid + "-" + QString::number(n);
    for (const QString& link : planted) QVERIFY2(QFile::link(victim, link), qPrintable(link));
    grid_->ExportToXlsx(path.toStdString());
    const QByteArray target = test::ReadFile(victim);
    const QList<bool> stillLinks = [&] {
      QList<bool> links;
      for (const QString& link : planted) links << QFileInfo(link).isSymLink();
      return links;
    }();
    for (const QString& link : planted) QFile::remove(link);
    QCOMPARE(target, QByteArray("secret"));
    QCOMPARE(stillLinks, QList<bool>(planted.size(), true));
    QVERIFY(test::ZipMember(path, "xl/worksheets/sheet1.xml").contains("<v>1234</v>"));
  }

  void failedExportsNameTheFileAndLeaveNothing() {
    QTemporaryDir dir;
    const QString text = dir.filePath("missing/rows.txt");
    QVERIFY_THROWS_EXCEPTION(FileError, grid_->ExportToText(text.toStdString()));
    const QString xlsx = dir.filePath("missing/rows.xlsx");
    try {
      grid_->ExportToXlsx(xlsx.toStdString());
      QFAIL("export into a missing folder succeeded");
    } catch (const FileError& error) {
      QVERIFY2(QString(error.what()).contains("rows.xlsx"), error.what());
    }
    QVERIFY(!QFile::exists(xlsx));
  }

  void xlsxRefusesATextTooLongForACell() {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.xlsx");
    XlsxSheet sheet;
    sheet.headings = {"Text"};
    sheet.rows.push_back({XlsxCell(std::string(40000, 'x'))});
    QVERIFY_THROWS_EXCEPTION(FileError, WriteXlsx(path.toStdString(), sheet));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());  // no temporary left either
  }
};

}  // namespace kestar

QTEST_MAIN(kestar::DataGridTest)
#include "DataGridTest.moc"
