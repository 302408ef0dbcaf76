#include "gui/unimatch/UniMatchStat.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "gui/unimatch/StatDataModel.h"
#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Fields.h"
#include "gui/widgets/GridExport.h"
#include "platform/TextFile.h"
#include "unimatch/UniMatch.h"

namespace kestar {

namespace {

// A box at least as wide as `widest` shown in its font, frame and margins included.
QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent, const QString& widest) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setAlignment(Qt::AlignCenter);
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(widest) + 16);
  return edit;
}

QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent, int minimumChars) {
  return ReadOnlyEdit(name, parent, QString(minimumChars, '0'));
}

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Gives the pages of freed memory back to the system: the tool's runs and
// the grid's views over a million rows free much, scattered among the rows
// kept, and the heap would hold it all.
void ReleaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

TstatForm::TstatForm(const TUniMatch& tool, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      tool_(tool),
      dialogs_(dialogs),
      separators_(LocaleNumberSeparators()),
      model_(new StatDataModel(tool.statData, this)),
      statGrid(new DataGrid(this)) {
  setObjectName("statForm");
  setWindowTitle("Statistics...");
  setModal(true);

  auto* statistics = new QGroupBox("Statistics", this);
  auto* top = new QGridLayout;
  // Narrow enough for an 800-pixel screen.
  top->setHorizontalSpacing(4);
  top->setVerticalSpacing(4);
  totalWords = ReadOnlyEdit("totalWords", statistics, 7);
  edtotalFullMatch = ReadOnlyEdit("edtotalFullMatch", statistics, 7);
  totalFullMatchPercent = ReadOnlyEdit("totalFullMatchPercent", statistics, 5);
  edtotalReplaced = ReadOnlyEdit("edtotalReplaced", statistics, 7);
  totalReplacedPercent = ReadOnlyEdit("totalReplacedPercent", statistics, 5);
  avgDist = ReadOnlyEdit("avgDist", statistics, 6);
  edtotalUnreplacedMatch = ReadOnlyEdit("edtotalUnreplacedMatch", statistics, 7);
  totalUnreplacedMatchPercent = ReadOnlyEdit("totalUnreplacedMatchPercent", statistics, 5);
  edtotalNoRootMatch = ReadOnlyEdit("edtotalNoRootMatch", statistics, 7);
  totalNoRootMatchPercent = ReadOnlyEdit("totalNoRootMatchPercent", statistics, 5);

  // Columns: words | full (count, %) | replaced (count, %) | average | unreplaced (count, %) | no root (count, %)
  top->addWidget(Heading("Total Number\nof Words", statistics), 0, 0, 2, 1);
  top->addWidget(Heading("Full Matches", statistics), 0, 1, 2, 2);
  top->addWidget(Heading("Partial Matches", statistics), 0, 3, 1, 5);
  top->addWidget(Heading("Replaced", statistics), 1, 3, 1, 2);
  top->addWidget(Heading("Average Distance", statistics), 1, 5);
  top->addWidget(Heading("Unreplaced", statistics), 1, 6, 1, 2);
  top->addWidget(Heading("Unmatched Roots", statistics), 0, 8, 2, 2);
  const std::array<QLineEdit*, 10> row{
      totalWords, edtotalFullMatch,       totalFullMatchPercent,       edtotalReplaced,    totalReplacedPercent,
      avgDist,    edtotalUnreplacedMatch, totalUnreplacedMatchPercent, edtotalNoRootMatch, totalNoRootMatchPercent};
  for (int column = 0; column < static_cast<int>(row.size()); ++column) top->addWidget(row[column], 2, column);

  auto* bottom = new QGridLayout;
  bottom->setHorizontalSpacing(6);
  bottom->setVerticalSpacing(4);
  // Two rows of five distances, so that the window fits an 800-pixel screen.
  constexpr int kPerRow = (kMaxThreshold + 1) / 2;
  bottom->addWidget(Heading("Replacement\nHistogram", statistics), 0, 0, 4, 1);
  for (int d = 1; d <= kMaxThreshold; ++d) {
    const QByteArray name = "histo" + QByteArray::number(d);
    // A count with its share, "7888 (%15.0)", with room for one more digit.
    histo[static_cast<size_t>(d)] = ReadOnlyEdit(name.constData(), statistics, QStringLiteral("78880 (%15.0)"));
    const int row = 2 * ((d - 1) / kPerRow);
    const int column = 1 + (d - 1) % kPerRow;
    bottom->addWidget(Heading(QString("d=%1").arg(d), statistics), row, column);
    bottom->addWidget(histo[static_cast<size_t>(d)], row + 1, column);
  }

  auto* statisticsLayout = new QVBoxLayout(statistics);
  statisticsLayout->addLayout(top);
  auto* line = new QFrame(statistics);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  statisticsLayout->addWidget(line);
  statisticsLayout->addLayout(bottom);

  statGrid->setObjectName("statGrid");
  statGrid->SetModel(model_);
  statGrid->SetSummary(0, DataGrid::Summary{DataGrid::SummaryKind::Count, "Total ,0"});
  statGrid->SetFilterKind(0, DataGrid::FilterKind::ValueEquals);
  statGrid->SetFilterKind(4, DataGrid::FilterKind::ValueEquals);
  statGrid->SortBy(0, Qt::AscendingOrder);
  QTableView* table = statGrid->tableView();
  const std::array<int, 6> widths{90, 130, 180, 250, 80, 180};
  for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
    table->setColumnWidth(column, widths[static_cast<size_t>(column)]);
  }
  FitColumnsToHeadings(table);
  table->horizontalHeader()->setStretchLastSection(true);

  auto* close = new QPushButton("&Close", this);
  close->setObjectName("btnClose");
  auto* excel = new QPushButton("&Export to Excel", this);
  excel->setObjectName("btnExportExcel");
  auto* text = new QPushButton("Export to Text", this);
  text->setObjectName("btnExportText");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(excel);
  buttons->addWidget(text);
  buttons->addStretch(1);
  buttons->addWidget(close);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(excel, &QPushButton::clicked, this, &TstatForm::btnExportExcelClick);
  connect(text, &QPushButton::clicked, this, &TstatForm::btnExportTextClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(statistics);
  layout->addWidget(statGrid, 1);
  layout->addLayout(buttons);
  resize(QSize(1000, 620).boundedTo(screen()->availableGeometry().size()).expandedTo(minimumSizeHint()));
}

void TstatForm::SuspendViews() {
  statGrid->SuspendViews();
  model_->Suspend();
  ReleaseFreedMemory();
}

void TstatForm::SetSeparators(const NumberSeparators& separators) {
  separators_ = separators;
  statGrid->SetSeparators(separators);
}

void TstatForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

// Closed, the window keeps nothing of its views over the rows (a million
// rows' worth of ranks, tree and headings): the next showing makes them anew.
void TstatForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  SuspendViews();
}

void TstatForm::FormShow() {
  const TStatTexts texts = FormatStatistics(tool_, separators_);
  const auto show = [](QLineEdit* edit, const std::string& text) { edit->setText(FromBytes(text)); };
  show(totalWords, texts.totalWords);
  show(edtotalFullMatch, texts.fullMatch);
  show(edtotalReplaced, texts.replaced);
  show(edtotalUnreplacedMatch, texts.unreplaced);
  show(edtotalNoRootMatch, texts.noRootMatch);
  show(avgDist, texts.avgDist);
  show(totalFullMatchPercent, texts.fullMatchPercent);
  show(totalReplacedPercent, texts.replacedPercent);
  show(totalUnreplacedMatchPercent, texts.unreplacedPercent);
  show(totalNoRootMatchPercent, texts.noRootMatchPercent);
  for (size_t d = 1; d < histo.size(); ++d) show(histo[d], texts.histo[d]);
  ReleaseFreedMemory();  // the tool's input lines, freed among the rows it keeps
  model_->Resume();
  statGrid->ResumeViews();
}

void TstatForm::btnExportExcelClick() { AskAndExportToXlsx(*statGrid, dialogs_, this); }

void TstatForm::btnExportTextClick() { AskAndExportToText(*statGrid, dialogs_, this); }

}  // namespace kestar
