#include "gui/unimatch/UniMatchForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/unimatch/UniMatchStat.h"
#include "gui/widgets/Bytes.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Fields.h"
#include "gui/widgets/FileEdit.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

QLabel* FieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QLabel* Note(const QString& text, QWidget* parent) {
  // Its two lines wrap further where the window is too narrow for them.
  auto* note = new WrappedLabel(text, parent);
  note->setAutoFillBackground(true);
  // The tooltip roles: pale yellow in a light palette, readable in a dark one.
  note->setBackgroundRole(QPalette::ToolTipBase);
  note->setForegroundRole(QPalette::ToolTipText);
  note->setFrameShape(QFrame::StyledPanel);
  note->setMargin(4);
  note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return note;
}

}  // namespace

TUniMatchForm::TUniMatchForm(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setObjectName("UniMatchForm");
  setWindowTitle("Suffix Based Unigram Match Tool");
  setModal(true);

  auto* files = new QGroupBox("File Process ", this);
  auto* grid = new QGridLayout(files);
  grid->setColumnStretch(2, 1);
  grid->setHorizontalSpacing(8);
  decodeFile = new FileEdit(FileEdit::Mode::Open, dialogs_, files);
  decodeFile->setObjectName("decodeFile");
  decodeFile->setText("best1w2-3.tr3");
  refFile = new FileEdit(FileEdit::Mode::Open, dialogs_, files);
  refFile->setObjectName("refFile");
  refFile->setText("words-test.tr");
  outFile = new FileEdit(FileEdit::Mode::Save, dialogs_, files);
  outFile->setObjectName("outFile");
  outFile->setText("output.txt");
  threshold = new QSpinBox(files);
  threshold->setObjectName("threshold");
  threshold->setRange(0, kMaxThreshold);
  threshold->setValue(1);
  threshold->setMinimumWidth(64);
  cbDoubleCost = new QCheckBox(files);
  cbDoubleCost->setObjectName("cbDoubleCost");
  cbDoubleCost->setChecked(true);

  grid->addWidget(FieldLabel("Decoded File : ", files), 0, 0);
  grid->addWidget(decodeFile, 0, 1, 1, 2);
  grid->addWidget(FieldLabel("Reference File :", files), 1, 0);
  grid->addWidget(refFile, 1, 1, 1, 2);
  grid->addWidget(FieldLabel("Output File :", files), 2, 0);
  grid->addWidget(outFile, 2, 1, 1, 2);
  grid->addWidget(FieldLabel("Threshold Distance:", files), 3, 0);
  grid->addWidget(threshold, 3, 1);
  grid->addWidget(Note("Minimum suffix based Levenshtein distance to replace the decoded word\n"
                       "with the corresponding reference word.",
                       files),
                  3, 2);
  grid->addWidget(FieldLabel("Substitution Cost Doubled :", files), 4, 0);
  grid->addWidget(cbDoubleCost, 4, 1, Qt::AlignCenter);
  grid->addWidget(Note("This option treats the substitution operation as a combination of deletion and insertion\n"
                       "operations, so it doubles the cost. Otherwise, substitution cost is 1.",
                       files),
                  4, 2);
  btnTransform = new QPushButton("Process", files);
  btnTransform->setObjectName("btnTransform");
  btnStat = new QPushButton("Statistics", files);
  btnStat->setObjectName("btnStat");
  btnStat->setEnabled(false);
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addStretch(1);
  fileButtons->addWidget(btnTransform);
  fileButtons->addWidget(btnStat);
  grid->addLayout(fileButtons, 5, 0, 1, 3);

  auto* distance = new QGroupBox("Levenshtein Distance Calculation ", this);
  auto* distanceGrid = new QGridLayout(distance);
  distanceGrid->setHorizontalSpacing(8);
  distanceGrid->setColumnStretch(1, 1);
  edWord1 = new QLineEdit("ev+lAr+HmHz+dA", distance);
  edWord1->setObjectName("edWord1");
  edWord2 = new QLineEdit("ev+HmHz+yA", distance);
  edWord2->setObjectName("edWord2");
  edDistance = new QLineEdit(distance);
  edDistance->setObjectName("edDistance");
  edDistance->setReadOnly(true);
  auto* characterButton = new QPushButton("Calculate Distance", distance);
  characterButton->setObjectName("btnCalculateDistance");
  auto* suffixButton = new QPushButton("Calculate Suffix Based Distance", distance);
  suffixButton->setObjectName("btnSuffixDistance");
  distanceGrid->addWidget(FieldLabel("String 1", distance), 0, 0);
  distanceGrid->addWidget(edWord1, 0, 1);
  distanceGrid->addWidget(FieldLabel("String 2", distance), 1, 0);
  distanceGrid->addWidget(edWord2, 1, 1);
  distanceGrid->addWidget(FieldLabel("Levenshtein Distance", distance), 2, 0);
  distanceGrid->addWidget(edDistance, 2, 1);
  auto* distanceButtons = new QHBoxLayout;
  distanceButtons->addStretch(1);
  distanceButtons->addWidget(characterButton);
  distanceButtons->addWidget(suffixButton);
  distanceGrid->addLayout(distanceButtons, 3, 0, 1, 2);

  // Both groups share one label column width, so their fields line up.
  int labelWidth = 0;
  for (QGridLayout* layoutOfGroup : {grid, distanceGrid}) {
    for (int row = 0; row < layoutOfGroup->rowCount(); ++row) {
      if (QLayoutItem* item = layoutOfGroup->itemAtPosition(row, 0); item && item->widget()) {
        labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
      }
    }
  }
  grid->setColumnMinimumWidth(0, labelWidth);
  distanceGrid->setColumnMinimumWidth(0, labelWidth);
  distanceButtons->setSpacing(8);
  fileButtons->setSpacing(8);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(files);
  layout->addWidget(distance);
  layout->addStretch(1);

  statForm_ = std::make_unique<TstatForm>(tool_, dialogs_, this);
  connect(cbDoubleCost, &QCheckBox::toggled, this, &TUniMatchForm::cbDoubleCostChange);
  connect(btnTransform, &QPushButton::clicked, this, &TUniMatchForm::btnTransformClick);
  connect(characterButton, &QPushButton::clicked, this, &TUniMatchForm::btnCalculateDistanceClick);
  connect(suffixButton, &QPushButton::clicked, this, &TUniMatchForm::btnSuffixDistanceClick);
  connect(btnStat, &QPushButton::clicked, this, &TUniMatchForm::btnStatClick);
  FormCreate();
  // Wide enough for the notes' lines unwrapped, where the screen allows.
  int noteWidth = 0;
  for (const QLabel* note : files->findChildren<WrappedLabel*>()) {
    noteWidth = std::max(noteWidth, note->fontMetrics().boundingRect(QRect(), 0, note->text()).width() +
                                        2 * (note->margin() + note->frameWidth()) + 8);
  }
  const int width = std::max(sizeHint().width() + 40, labelWidth + threshold->sizeHint().width() + noteWidth + 80);
  resize(std::min(width, screen()->availableGeometry().width() - 40), sizeHint().height());
}

TUniMatchForm::~TUniMatchForm() = default;

void TUniMatchForm::FormCreate() {
  tool_.onSuspendViews = [this] { statForm_->SuspendViews(); };
  cbDoubleCostChange();
}

void TUniMatchForm::cbDoubleCostChange() { tool_.toolDistance.substitutionCost = cbDoubleCost->isChecked() ? 2 : 1; }

void TUniMatchForm::btnTransformClick() {
  tool_.thresholdValue = threshold->value();
  try {
    if (tool_.Process(decodeFile->path(), refFile->path(), outFile->path()) == ProcessOutcome::SizeMismatch) {
      dialogs_.Error(this, "File size mismatch!");
      return;
    }
  } catch (const FileError& failure) {
    dialogs_.Error(this, FromBytes(failure.what()));
    return;
  }
  btnStat->setEnabled(true);
  dialogs_.Warning(this, "Output file has been generated!");
}

void TUniMatchForm::btnCalculateDistanceClick() {
  edDistance->setText(QString::number(tool_.toolDistance.Distance(Bytes(edWord1->text()), Bytes(edWord2->text()))));
}

void TUniMatchForm::btnSuffixDistanceClick() {
  edDistance->setText(QString::number(tool_.SuffixDistance(Bytes(edWord1->text()), Bytes(edWord2->text()))));
}

void TUniMatchForm::btnStatClick() { statForm_->exec(); }

}  // namespace kestar
