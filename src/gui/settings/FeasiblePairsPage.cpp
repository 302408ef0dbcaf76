#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/settings/ParamPages.h"
#include "gui/settings/ParamWidgets.h"
#include "gui/settings/TableModels.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Fields.h"
#include "gui/widgets/Navigator.h"
#include "settings/Profile.h"

namespace kestar {

FeasiblePairsPage::FeasiblePairsPage(Profile& profile, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), profile_(profile) {
  setObjectName("pageFeasiblePairs");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TitleBar("Feasible Morpheme Pairs", this));
  layout->addWidget(Explanation(
      "For some languages (like Turkish), different suffixes may be used with exactly same or very similar "
      "semantics. You can define a list for such morphemes as well as weight coefficients to penalize the "
      "morpho-semantic discrepancies. Additionally, you can constraint the application of morpheme feasibility "
      "check by denoting applicable POS list. In this case, the lookup for POS information of words requires the "
      "Word NET usage.",
      this));

  pairsModel = new PairsModel(profile_, this);
  pairsGrid = new DataGrid(this);
  pairsGrid->setObjectName("pairsGrid");
  pairsGrid->SetModel(pairsModel);
  pairsGrid->SetGroupPanelVisible(false);
  pairsGrid->SetFilterRowVisible(false);
  pairsGrid->SetSortingEnabled(false);  // the row order is the order of the pairs
  pairsGrid->SetEditable(true);
  pairsGrid->SetSpinColumn(PairsModel::kPenalty, kPairPenaltyRange.low, kPairPenaltyRange.high, kPairPenaltyRange.step,
                           kPairPenaltyRange.decimals);
  pairsGrid->SetMaxLength(PairsModel::kMorpheme1, static_cast<int>(kPairWidth));
  pairsGrid->SetMaxLength(PairsModel::kMorpheme2, static_cast<int>(kPairWidth));
  pairsGrid->SetMaxLength(PairsModel::kPos, static_cast<int>(kPosListWidth));
  pairsGrid->SetSummary(PairsModel::kNo, {DataGrid::SummaryKind::Count, ",0"});
  pairsGrid->confirmDelete = [this, &dialogs] {
    return dialogs.Confirm(this, "Do you really want to delete this rule?");
  };
  QTableView* table = pairsGrid->tableView();
  static constexpr int kWidths[PairsModel::kColumnCount] = {48, 52, 130, 130, 70, 120};
  for (int column = 0; column < PairsModel::kColumnCount; ++column) table->setColumnWidth(column, kWidths[column]);
  FitColumnsToHeadings(table);
  table->horizontalHeader()->setStretchLastSection(true);
  // Room for a few rows in the table itself: a minimum on the whole grid
  // would squeeze its footer over the texts below.
  table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                          4 * table->verticalHeader()->defaultSectionSize() + 4);

  btnUp = new QPushButton(this);
  btnUp->setObjectName("btnUp");
  btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  btnUp->setToolTip("Move the rule up");
  btnDown = new QPushButton(this);
  btnDown->setObjectName("btnDown");
  btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  btnDown->setToolTip("Move the rule down");
  auto* moves = new QVBoxLayout;
  moves->addStretch(1);
  moves->addWidget(btnUp);
  moves->addWidget(btnDown);
  moves->addStretch(1);
  auto* gridRow = new QHBoxLayout;
  gridRow->addWidget(pairsGrid, 1);
  gridRow->addLayout(moves);
  layout->addLayout(gridRow, 1);

  pairsNavigator = new Navigator(this);
  pairsNavigator->setObjectName("pairsNavigator");
  pairsNavigator->SetGrid(pairsGrid);
  pairsNavigator->SetHints({"First rule", "Prior rule", "Next rule", "Last rule", "Insert rule", "Delete rule"});
  auto* marks = new QLabel("^ : denotes the beginning of the  word\n$ : denotes the end of the  word", this);
  btnGetPos = new QPushButton("Get POS Info", this);
  btnGetPos->setObjectName("btnGetPos");
  auto* below = new QHBoxLayout;
  below->addWidget(pairsNavigator, 0, Qt::AlignTop);
  below->addSpacing(12);
  below->addWidget(marks, 1);
  below->addWidget(btnGetPos, 0, Qt::AlignTop);
  layout->addLayout(below);
  layout->addSpacing(6);

  layout->addWidget(TitleBar("Suffix Matching Failures", this));
  layout->addWidget(
      Explanation("While a full surface form match contribution is counted as 1, you can determine a "
                  "different value for the cases where the root words match (full/synonym/hypernym) "
                  "however suffix matching fails.",
                  this));
  auto* fields = new QGridLayout;
  seOnlyRootMatchPenalty = RealField("seOnlyRootMatchPenalty", ParamOf(ParamId::kOnlyRootMatchPenalty).range, this);
  fields->addWidget(FieldLabel("Only Root Match Contribution", this), 0, 0);
  fields->addWidget(seOnlyRootMatchPenalty, 0, 1);
  fields->setColumnStretch(2, 1);
  layout->addLayout(fields);

  connect(pairsGrid, &DataGrid::currentRowChanged, this, &FeasiblePairsPage::feasiblePairsAfterScroll);
  connect(pairsModel, &QAbstractItemModel::rowsInserted, this, &FeasiblePairsPage::feasiblePairsAfterScroll);
  connect(pairsModel, &QAbstractItemModel::rowsRemoved, this, &FeasiblePairsPage::feasiblePairsAfterScroll);
  connect(pairsModel, &QAbstractItemModel::modelReset, this, &FeasiblePairsPage::feasiblePairsAfterScroll);
  connect(btnUp, &QPushButton::clicked, this, &FeasiblePairsPage::btnUpClick);
  connect(btnDown, &QPushButton::clicked, this, &FeasiblePairsPage::btnDownClick);
  connect(seOnlyRootMatchPenalty, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { profile_.params.onlyRootMatchPenalty = v; });
  ShowValues();
}

void FeasiblePairsPage::BeginReplace() {
  pairsGrid->Cancel();  // an open editor must not write into the rows being replaced
  pairsModel->BeginReplace();
}

void FeasiblePairsPage::EndReplace() {
  pairsModel->EndReplace();
  if (pairsModel->rowCount() > 0) pairsGrid->SetCurrentRow(0);
  feasiblePairsAfterScroll();
}

void FeasiblePairsPage::ShowValues() {
  SetQuietly(seOnlyRootMatchPenalty, profile_.params.onlyRootMatchPenalty);
  feasiblePairsAfterScroll();
}

void FeasiblePairsPage::feasiblePairsAfterScroll() {
  const int row = pairsGrid->CurrentRow();
  const int rows = pairsModel->rowCount();
  btnUp->setEnabled(row > 0);
  btnDown->setEnabled(row >= 0 && row < rows - 1);
}

void FeasiblePairsPage::btnUpClick() {
  const int row = pairsGrid->CurrentRow();
  pairsGrid->Post();
  if (pairsModel->Move(row, -1)) pairsGrid->SetCurrentRow(row - 1);
}

void FeasiblePairsPage::btnDownClick() {
  const int row = pairsGrid->CurrentRow();
  pairsGrid->Post();
  if (pairsModel->Move(row, 1)) pairsGrid->SetCurrentRow(row + 1);
}

}  // namespace kestar
