/*
 * Shows the figures of the last run in a modal dialog: scores, token counts, n-gram statistics and
 * credit sources. The constructor builds the controls once and leaves the figures blank; each show
 * event then refills them from `run_` through FormShow, which ends by rebuilding the two credit
 * tables. One set of number separators serves the text fields, the grid and its model. The export
 * buttons work on the statistics grid, while the log and report buttons first write an HTML file
 * and hand it to the launcher only if the writing succeeded.
 */
#include "gui/ui/BLEUStat.h"

#include "platform/ProgramDir.h"
#include "report/LogPage.h"
#include "report/ReportWriter.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/Scores.h"
#include "gui/ui/StatTableModel.h"
#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Fields.h"
#include "gui/widgets/GridExport.h"
#include "gui/widgets/Launcher.h"
#include "pipeline/Analyses.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

// Starts from the label's own font and changes only the weight, so family and size still follow
// the application. The parent owns the label.
QLabel* Bold(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(alignment);
  return label;
}

// The wait cursor while a long step runs on the window's thread.
struct BusyCursor {
  // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
  // gives it on every way out of the scope, exceptions included.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time and take an entry off the stack that belongs to
  // someone else.
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// Widgets get a Qt parent and layouts are attached to a widget or to another layout, so Qt deletes
// them all and nothing here needs a delete. The model and the grid are made in the initialiser
// list because the body joins them and sets summaries on them.
TBLEUStatForm::TBLEUStatForm(const LastRun& run, Launcher& launcher, Dialogs& dialogs, std::string home,
                             QWidget* parent)
    : QDialog(parent),
      run_(run),
      launcher_(launcher),
      dialogs_(dialogs),
      home_(std::move(home)),
      separators_(LocaleNumberSeparators()),
      stylesheetFolders_(ShippedFileFolders()),
      stat_(new StatTableModel(this)),
      statGrid(new DataGrid(this)) {
  setObjectName("BLEUStatForm");
  setWindowTitle("Kestar Statistics...");
  setModal(true);

  // Top panel: the scores.
  auto* scores = new QGroupBox(this);
  auto* top = new QGridLayout(scores);
  top->setHorizontalSpacing(6);
  edBLEUStat = ReadOnlyNumberField("edBLEUStat", scores, 7);
  // Slots are indexed by n-gram order, so slot 0 stays unused. For k = 1 the object name becomes
  // "edBLEU1Stat".
  for (int k = 1; k <= 4; ++k) {
    const QByteArray name = "edBLEU" + QByteArray::number(k) + "Stat";
    edBLEUkStat[static_cast<size_t>(k)] = ReadOnlyNumberField(name.constData(), scores, 8);
  }
  edMETEORScoreStat = ReadOnlyNumberField("edMETEORScoreStat", scores, 7);
  edBP = ReadOnlyNumberField("edBP", scores, 7);
  edR = ReadOnlyNumberField("edR", scores, 7);
  edC = ReadOnlyNumberField("edC", scores, 7);
  top->addWidget(Bold("BLEU Score", scores), 0, 0);
  top->addWidget(edBLEUStat, 0, 1);
  top->addWidget(Bold("BLEU Precisions 1/2/3/4", scores), 1, 0);
  auto* precisions = new QHBoxLayout;
  for (int k = 1; k <= 4; ++k) precisions->addWidget(edBLEUkStat[static_cast<size_t>(k)]);
  // Spans columns 1 to 5, so the four precision fields share the width that the BP, r and c
  // columns take up in the rows above and below.
  top->addLayout(precisions, 1, 1, 1, 5);
  top->addWidget(Bold("METEOR Score", scores), 2, 0);
  top->addWidget(edMETEORScoreStat, 2, 1);
  top->addWidget(Bold("BP", scores, Qt::AlignRight | Qt::AlignVCenter), 0, 2);
  top->addWidget(edBP, 0, 3);
  top->addWidget(Bold("r", scores, Qt::AlignRight | Qt::AlignVCenter), 2, 2);
  top->addWidget(edR, 2, 3);
  top->addWidget(Bold("c", scores, Qt::AlignRight | Qt::AlignVCenter), 2, 4);
  top->addWidget(edC, 2, 5);

  // Middle panel: the token counts.
  auto* counts = new QGroupBox(this);
  auto* middle = new QGridLayout(counts);
  middle->setHorizontalSpacing(6);
  edSentCount = ReadOnlyNumberField("edSentCount", counts, 8);
  candWords = ReadOnlyNumberField("candWords", counts, 8);
  refAvgWords = ReadOnlyNumberField("refAvgWords", counts, 8);
  candPunc = ReadOnlyNumberField("candPunc", counts, 8);
  refAvgPunc = ReadOnlyNumberField("refAvgPunc", counts, 8);
  candUnigrams = ReadOnlyNumberField("candUnigrams", counts, 8);
  refAvgUnigrams = ReadOnlyNumberField("refAvgUnigrams", counts, 8);
  middle->addWidget(Bold("Candidate", counts, Qt::AlignCenter), 0, 1);
  middle->addWidget(Bold("Reference(s) Avg.", counts, Qt::AlignCenter), 0, 2);
  middle->addWidget(Bold("Sentence Count", counts), 1, 0);
  middle->addWidget(edSentCount, 1, 1);
  middle->addWidget(Bold("Word Count", counts), 2, 0);
  middle->addWidget(candWords, 2, 1);
  middle->addWidget(refAvgWords, 2, 2);
  middle->addWidget(Bold("Punctuation Mark Count", counts), 3, 0);
  middle->addWidget(candPunc, 3, 1);
  middle->addWidget(refAvgPunc, 3, 2);
  middle->addWidget(Bold("Unigram Count", counts), 4, 0);
  middle->addWidget(candUnigrams, 4, 1);
  middle->addWidget(refAvgUnigrams, 4, 2);

  // Side by side where the screen is wide enough, else the counts below the scores.
  auto* panels = new QBoxLayout(QBoxLayout::LeftToRight);
  panels->addWidget(scores, 3);
  panels->addWidget(counts, 2);
  // The 40 pixels allow for margins and spacing. Size hints of 560 and 380 give 980: with 1024
  // pixels available the limit is 984 and the panels stay side by side, with 1000 it is 960 and
  // they are stacked.
  const int besideWidth = scores->sizeHint().width() + counts->sizeHint().width() + 40;
  if (besideWidth > screen()->availableGeometry().width() - 40) panels->setDirection(QBoxLayout::TopToBottom);

  statGrid->setObjectName("statGrid");
  statGrid->SetModel(stat_);
  statGrid->SetGroupPanelVisible(false);
  statGrid->SetFilterRowVisible(false);
  // These columns hold whole counts, so their sums are shown without decimals; the weighted
  // matches below can be fractional and get two.
  for (int column : {StatTableModel::kFull, StatTableModel::kPartial, StatTableModel::kTotal, StatTableModel::kNoMatch,
                     StatTableModel::kTokens}) {
    statGrid->SetSummary(column, DataGrid::Summary{DataGrid::SummaryKind::Sum, ",0"});
  }
  statGrid->SetSummary(StatTableModel::kWeighted, DataGrid::Summary{DataGrid::SummaryKind::Sum, ",0.00"});
  // Adding up percents would mean nothing, so this column is averaged. It is the mean over the
  // rows, not a ratio worked out from the summed columns.
  statGrid->SetSummary(StatTableModel::kRatio, DataGrid::Summary{DataGrid::SummaryKind::Average, ",0.00"});
  // The ratio is a percent: a spreadsheet gets the fraction in a percent format.
  statGrid->SetXlsxFormat(StatTableModel::kRatio, "0.00%", 0.01);
  QTableView* table = statGrid->tableView();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // As wide as the figures and the headings need, so that 800 pixels hold every column.
  table->setColumnWidth(StatTableModel::kN, table->fontMetrics().horizontalAdvance("n=5") + 16);
  for (int column = 1; column < StatTableModel::kColumnCount; ++column) {
    table->setColumnWidth(column, table->fontMetrics().horizontalAdvance("00,000,000") + 12);
  }
  FitColumnsToHeadings(table);
  table->horizontalHeader()->setStretchLastSection(true);

  auto* close = new QPushButton("&Close", this);
  close->setObjectName("btnClose");
  auto* excel = new QPushButton("&Export to Excel", this);
  excel->setObjectName("btnExportExcel");
  auto* text = new QPushButton("Export to Text", this);
  text->setObjectName("btnExportText");
  auto* log = btnViewLog = new QPushButton("View &Detailed Log File", this);
  log->setObjectName("btnViewLog");
  logLocation = new QLabel(this);
  logLocation->setObjectName("logLocation");
  // Plain text keeps characters such as "<" or "&" in a file name from being read as markup.
  logLocation->setTextFormat(Qt::PlainText);
  // Wrapping keeps a long path from forcing the whole window wider.
  logLocation->setWordWrap(true);
  logLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* report = new QPushButton("Open &Report", this);
  report->setObjectName("btnOpenReport");
  report->setToolTip("Write the HTML report of this run into the Kestar home and open it in the browser");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(excel);
  buttons->addWidget(text);
  buttons->addWidget(log);
  buttons->addWidget(report);
  buttons->addStretch(1);
  buttons->addWidget(close);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(excel, &QPushButton::clicked, this, &TBLEUStatForm::btnExcelClick);
  connect(text, &QPushButton::clicked, this, &TBLEUStatForm::btnTextClick);
  connect(log, &QPushButton::clicked, this, &TBLEUStatForm::btnViewLogClick);
  connect(report, &QPushButton::clicked, this, &TBLEUStatForm::btnOpenReportClick);

  // The credit sources, on a tab of their own beside the grid: compact rows,
  // so that the window still fits a small screen; the splitter shares the height.
  const auto creditGrid = [this](const char* name, int rows) {
    auto* grid = new QTableWidget(this);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Heading, rows and the frame at top and bottom: with a heading of 24, rows of 22 and a frame
    // of 1, four rows need 24 + 88 + 2 = 114 pixels. The row height must be set before this, since
    // it is read back here.
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                           rows * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth());
    return grid;
  };
  creditTable = creditGrid("creditTable", 4);
  // Four orders of the sources in view: they are what the tab is for.
  const QFontMetrics metrics = creditTable->fontMetrics();
  // Room for one source name and four sample figures, 14 pixels of padding for each of these five
  // columns, the vertical scroll bar and both frame edges.
  creditTable->setMinimumWidth(metrics.horizontalAdvance("Hypernym level 3") +
                               4 * metrics.horizontalAdvance("00,000.00 (100.0%)") + 5 * 14 +
                               creditTable->verticalScrollBar()->sizeHint().width() + 2 * creditTable->frameWidth());
  creditPairsTable = creditGrid("creditPairsTable", 2);
  creditTable->setToolTip("Credit per n-gram order and, in brackets, its share of the order's matches");
  creditPairsTable->setToolTip("The feasible-pair rules that earn most: credit summed over the orders, and per order");
  auto* creditPage = new QSplitter(Qt::Vertical, this);
  creditPage->setObjectName("creditPage");
  // Without this the user could drag the handle until one of the two tables disappeared.
  creditPage->setChildrenCollapsible(false);
  creditPage->addWidget(creditTable);
  creditPage->addWidget(creditPairsTable);
  creditPage->setStretchFactor(0, 3);
  creditPage->setStretchFactor(1, 2);
  statPages = new QTabWidget(this);
  statPages->setObjectName("statPages");
  statPages->addTab(statGrid, "N-gram Statistics");
  statPages->addTab(creditPage, "Credit Sources");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panels);
  // The pages alone have a stretch factor, so extra window height goes to the tables and not to
  // the panels or buttons.
  layout->addWidget(statPages, 1);
  layout->addWidget(logLocation);
  layout->addLayout(buttons);
  SetSeparators(separators_);
  const QSize screenSize = screen()->availableGeometry().size();
  // The order matters: the preferred size is first cut to the screen, then raised to the minimum,
  // so the minimum wins if the two conflict. On an available area of 800 by 560 the window opens
  // at 800 by 520, unless its minimum is larger.
  resize(QSize(1020, 520).boundedTo(screenSize).expandedTo(minimumSizeHint()));
}

// The three holders must change together, or the fields and the grid would write numbers
// differently. Text already in the fields is not rewritten; it takes the new separators at the
// next FormShow.
void TBLEUStatForm::SetSeparators(const NumberSeparators& separators) {
  separators_ = separators;
  stat_->SetSeparators(separators);
  statGrid->SetSeparators(separators);
}

// The fields are filled before the base class handles the event, so the dialog does not come up
// with the figures of an earlier run.
void TBLEUStatForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

// Rewrites every field on each showing, so nothing from an earlier run is left behind. Some steps
// read what earlier ones wrote: the no-match count uses the row's fields, and the unigram fields
// may copy the word fields.
void TBLEUStatForm::FormShow() {
  const RunResult& r = run_.result;
  const auto format = [this](const char* pattern, double value) {
    return FromBytes(FormatFloat(pattern, value, separators_));
  };

  // 1. The texts of the main window, as they stand.
  edMETEORScoreStat->setText(FromBytes(run_.texts.meteor));
  // The finished texts are taken over rather than formatted again, so both windows show the same
  // digits.
  edBLEUStat->setText(FromBytes(run_.texts.bleu));
  for (size_t k = 1; k <= 4; ++k) edBLEUkStat[k]->setText(FromBytes(run_.texts.precisions[k]));

  // Where the log is, or why there is none.
  if (!run_.logFileName.empty()) {
    logLocation->setText("Detailed log: " + FromBytes(run_.logFileName));
  } else {
    logLocation->setText(FromBytes(run_.logNote.empty() ? "This run has no detailed log." : run_.logNote));
  }
  // Disabled without a log, so btnViewLogClick can count on a file name being there.
  btnViewLog->setEnabled(!run_.logFileName.empty());

  // 2. BP from r and c; without candidate tokens it has no value.
  const std::optional<double> brevityPenalty = RunBrevityPenalty(r);
  edBP->setText(brevityPenalty ? format(",0.0000", *brevityPenalty) : QString("N/A"));
  edR->setText(QString::number(r.referenceLength));
  edC->setText(QString::number(r.candidateLength));

  // 3. The five designed rows, overwritten.
  for (int n = 1; n <= kMaxOrder; ++n) {
    // Rows are found by label, "n=1" and so on, not by position; an order without a row is
    // skipped.
    const int index = stat_->FindRow("n=" + std::to_string(n));
    if (index < 0) continue;
    // A copy is changed and stored back whole, so fields not set below, such as the label, keep
    // their values.
    StatRow row = stat_->row(index);
    row.totalTokens = r.candidateNgrams[n];
    row.partialMatch = static_cast<double>(r.partialMatches[n]);
    row.weightedMatch = r.matches[n];
    row.repairedMatch = r.repairedMatches[n];
    row.fullMatch = static_cast<double>(r.fullMatches[n]);
    // Must follow the assignments above, because it dereferences the optional fields they fill.
    // The match counts were widened to double for the row and are turned back into whole numbers
    // here.
    row.noMatch = NoMatch(*row.totalTokens, static_cast<long long>(*row.fullMatch),
                          static_cast<long long>(*row.partialMatch), *row.repairedMatch);
    stat_->SetRow(index, row);
  }

  // 4.-7. The token counts.
  edSentCount->setText(QString::number(r.currentSentence));
  candWords->setText(format(",0", static_cast<double>(r.candidateWords)));
  candPunc->setText(format(",0", static_cast<double>(r.candidatePunctuation)));
  // Averages a total over the reference files. The total becomes a double first, so the division
  // is not a whole-number one: 1000 words in 3 files give 333.33, shown as 333. With no references
  // the text is N/A instead of a division by zero.
  const auto average = [&](int64_t total) {
    return r.referenceCount > 0 ? format(",0", static_cast<double>(total) / r.referenceCount) : QString("N/A");
  };
  refAvgWords->setText(average(r.referenceWords));
  refAvgPunc->setText(average(r.referencePunctuation));
  // Punctuation marks count as unigrams only if the run's parameters say so: 950 words and 120
  // marks give 1,070 with them and 950 without.
  if (run_.params.usePunctuation) {
    candUnigrams->setText(format(",0", static_cast<double>(r.candidateWords + r.candidatePunctuation)));
    // The totals are added before dividing, so rounding happens once. The result can differ by one
    // from the sum of the two averages shown above it.
    refAvgUnigrams->setText(average(r.referenceWords + r.referencePunctuation));
  } else {
    candUnigrams->setText(candWords->text());
    refAvgUnigrams->setText(refAvgWords->text());
  }
  ShowCreditSources();
}

// Rebuilds both tables from nothing, since the number of columns depends on the run's highest
// order. Unlike the statistics grid, which covers orders up to kMaxOrder, these tables stop at
// `maxN`.
void TBLEUStatForm::ShowCreditSources() {
  // The position of a name is the first index into `bySource`, so this list must keep the order of
  // the credit sources.
  static const char* const kNames[kCreditSourceCount] = {"Identical",        "Same root",        "Synonym",
                                                         "Hypernym level 1", "Hypernym level 2", "Hypernym level 3",
                                                         "Feasible pairs",   "Repaired"};
  const int maxN = run_.params.maxN;
  const auto figure = [this](double value) { return FromBytes(FormatFloat(",0.00", value, separators_)); };
  const auto cell = [](QTableWidget* grid, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The table takes ownership of the item and deletes the one it replaces.
    grid->setItem(row, column, item);
  };
  QStringList orders;
  for (int n = 1; n <= maxN; ++n) orders << "n=" + QString::number(n);
  // Clearing also removes the headings, which is why they are set again each time.
  creditTable->clear();
  creditTable->setColumnCount(maxN + 1);
  creditTable->setHorizontalHeaderLabels(QStringList{"Source"} + orders);
  creditPairsTable->clear();
  creditPairsTable->setColumnCount(maxN + 2);
  creditPairsTable->setHorizontalHeaderLabels(QStringList{"Rules", "Total"} + orders);
  // A run without credit data leaves the headings standing over empty tables, and the rows of an
  // earlier run go away.
  if (!run_.creditSources) {
    creditTable->setRowCount(0);
    creditPairsTable->setRowCount(0);
    return;
  }
  const CreditSources& sources = *run_.creditSources;
  const RunResult& r = run_.result;
  // One row more than there are sources: the last shows the matches that the shares are taken
  // from.
  creditTable->setRowCount(static_cast<int>(kCreditSourceCount) + 1);
  for (size_t s = 0; s < kCreditSourceCount; ++s) {
    const int row = static_cast<int>(s);
    cell(creditTable, row, 0, kNames[s]);
    for (int n = 1; n <= maxN; ++n) {
      const double credit = sources.bySource[s][n];
      // A credit of 12.5 in an order with 50 matches appears as "12.50 (25.0%)". An order without
      // matches shows "-", which also avoids dividing by zero.
      const QString share =
          r.matches[n] > 0 ? FromBytes(FormatFloat("0.0", 100 * credit / r.matches[n], separators_)) + "%" : "-";
      cell(creditTable, row, n, figure(credit) + " (" + share + ")");
    }
  }
  const int total = static_cast<int>(kCreditSourceCount);
  cell(creditTable, total, 0, "Matches");
  for (int n = 1; n <= maxN; ++n) cell(creditTable, total, n, figure(r.matches[n]));
  const std::vector<RankedPair> pairs = RankedPairs(sources, maxN);
  // At most 20 rows: 35 pairs show 20, 7 pairs show 7. The cut relies on RankedPairs returning the
  // pairs in rank order.
  const int shown = static_cast<int>(std::min<size_t>(pairs.size(), 20));
  creditPairsTable->setRowCount(shown);
  for (int p = 0; p < shown; ++p) {
    const RankedPair& pair = pairs[static_cast<size_t>(p)];
    cell(creditPairsTable, p, 0, FromBytes(pair.rules));
    cell(creditPairsTable, p, 1, figure(pair.total));
    // Shifted by one column, because "Total" stands between the rules and the first order.
    for (int n = 1; n <= maxN; ++n) cell(creditPairsTable, p, n + 1, figure((*pair.credit)[n]));
  }
  // The names as wide as they need, the figures sharing the rest.
  for (QTableWidget* grid : {creditTable, creditPairsTable}) {
    // This call sets every column, so the exception for column 0 has to come after it. Column 0
    // must already exist by then.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  }
}

// Both exports take the statistics grid, even while the credit sources tab is in front.
void TBLEUStatForm::btnExcelClick() { AskAndExportToXlsx(*statGrid, dialogs_, this); }

void TBLEUStatForm::btnTextClick() { AskAndExportToText(*statGrid, dialogs_, this); }

// Writes the page anew on each click, replacing any idea of a cached one, and opens it only when
// that worked.
void TBLEUStatForm::btnViewLogClick() {
  // A browser applies no style sheet to a local XML file: the page is made here, beside the log.
  const std::string page = LogPagePath(run_.logFileName);
  try {
    // Lives only inside the try block, so the normal cursor is back before an error message
    // appears or the page is opened.
    const BusyCursor busy;
    WriteLogPage(run_.logFileName, page, FindShippedFile(kLogStylesheetName, stylesheetFolders_));
  } catch (const std::exception& failure) {
    dialogs_.Error(this, FromBytes(failure.what()));
    return;
  }
  const QString path = FromBytes(page);
  // The path is captured by value, so the message still has it if the failure is reported after
  // this method has returned.
  launcher_.Open(path, this, [this, path] { dialogs_.Error(this, "Cannot open the log file \"" + path + "\""); });
}

// The button stays enabled without a report, so that case is answered here with a message.
void TBLEUStatForm::btnOpenReportClick() {
  if (!run_.report) {
    dialogs_.Error(this, "The last run has no report");
    return;
  }
  std::string path;
  try {
    const std::string home = FindKestarHome(home_);
    // The folder has to exist before a free name is looked for in it and the report is written
    // there.
    CreateKestarHome(home);
    // Each click takes a name not yet in use, so earlier reports are kept and a second click on
    // the same run writes a second file.
    path = NextFreeFileName(home, "KestarReport", ".html");
    WriteReport(*run_.report, path);
  } catch (const std::exception& failure) {
    dialogs_.Error(this, FromBytes(failure.what()));
    return;
  }
  const QString file = FromBytes(path);
  launcher_.Open(file, this, [this, file] { dialogs_.Error(this, "Cannot open the report \"" + file + "\""); });
}

}  // namespace kestar
