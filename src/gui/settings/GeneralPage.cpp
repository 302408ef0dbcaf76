#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Stemmer.h"
#include "gui/settings/LogKeeping.h"
#include "gui/settings/ParamPages.h"
#include "gui/settings/ParamWidgets.h"
#include "settings/Profile.h"

namespace kestar {

GeneralPage::GeneralPage(Profile& profile, LogKeeping& logs, QWidget* parent)
    : QWidget(parent), profile_(profile), logs_(logs) {
  setObjectName("pageGeneral");
  auto* layout = new QVBoxLayout(this);

  layout->addWidget(TitleBar("Punctuation", this));
  layout->addWidget(
      Explanation("Punctuation marks can be omitted or can be recognized as separate tokens just like "
                  "any other word. By setting the check box below, punctuation marks will be treated "
                  "as any other word.",
                  this));
  cbUsePunct = new QCheckBox("Use Punctuation", this);
  cbUsePunct->setObjectName("cbUsePunct");
  layout->addWidget(cbUsePunct);
  layout->addSpacing(3);

  layout->addWidget(TitleBar("Sequence Lengths", this));
  layout->addWidget(
      Explanation("Original BLEU method uses up to 4-gram matches in order to evaluate longer units. "
                  "You can change the maximum sequence length below.",
                  this));
  auto* lengths = new QGridLayout;
  seBLEUMaxN = IntegerField("seBLEUMaxN", ParamOf(ParamId::kMaxN).range, this);
  lengths->addWidget(FieldLabel("Max. N-gram", this), 0, 0);
  lengths->addWidget(seBLEUMaxN, 0, 1);
  lengths->setColumnStretch(2, 1);
  layout->addLayout(lengths);
  layout->addSpacing(3);

  layout->addWidget(TitleBar("Matching Schemes", this));
  layout->addWidget(
      Explanation("While standart BLEU implementation makes use of surface matchings, different "
                  "matching schemes can be selected for Kestar.",
                  this));
  auto* schemes = new QGridLayout;
  cbMatchType = new QComboBox(this);
  cbMatchType->setObjectName("cbMatchType");
  for (const char* name : kSchemeNames) cbMatchType->addItem(name);
  schemes->addWidget(FieldLabel("Matching Scheme", this), 0, 0);
  schemes->addWidget(cbMatchType, 0, 1);
  // Plain text gets its roots from a stemmer: "stem:LANG" as on the command line.
  cbRoots = new QComboBox(this);
  cbRoots->setObjectName("cbRoots");
  cbRoots->setToolTip(
      "Where the root and fine schemes find roots: in the words' own \"+\" notation, or, for "
      "plain text, in each word's Snowball stem");
  cbRoots->addItem("As written (root+morphemes)", QString());
  for (const std::string& language : StemmerLanguages()) {
    cbRoots->addItem("Stems: " + QString::fromStdString(language), QString::fromStdString("stem:" + language));
  }
  // Beside the scheme, so that the dialog keeps to an 800 x 600 screen.
  schemes->setColumnMinimumWidth(2, 16);
  schemes->addWidget(FieldLabel("Roots", this), 0, 3);
  schemes->addWidget(cbRoots, 0, 4);
  schemes->setColumnStretch(5, 1);
  layout->addLayout(schemes);
  layout->addSpacing(3);

  layout->addWidget(TitleBar("METEOR Score", this));
  layout->addWidget(
      Explanation("Kestar tool can also calculate METEOR score for MT evaluation. Check this option if "
                  "you want to get METEOR score.\nPlease note that stemming and synonym matching "
                  "strategies of METEOR method are re-defined as Kestar root schemes.",
                  this));
  auto* meteor = new QHBoxLayout;
  cbCalcMeteor = new QCheckBox("Calculate METEOR Score", this);
  cbCalcMeteor->setObjectName("cbCalcMeteor");
  btnMeteorParams = new QPushButton("METEOR Parameters", this);
  btnMeteorParams->setObjectName("btnMeteorParams");
  meteor->addWidget(cbCalcMeteor);
  meteor->addSpacing(16);
  meteor->addWidget(btnMeteorParams);
  meteor->addStretch(1);
  layout->addLayout(meteor);
  layout->addSpacing(3);

  layout->addWidget(TitleBar("Detailed Log", this));
  layout->addWidget(Explanation(
      "A run can log how every n-gram was credited into the Kestar home; only the newest logs are kept.", this));
  auto* logRows = new QGridLayout;
  cbKeepLog = new QCheckBox("Keep detailed log", this);
  cbKeepLog->setObjectName("cbKeepLog");
  seLogsKept = new QSpinBox(this);
  seLogsKept->setObjectName("seLogsKept");
  seLogsKept->setRange(LogKeeping::kMinKept, LogKeeping::kMaxKept);
  seLogsKept->setSuffix(" logs");
  seLogsKept->setMinimumWidth(80);
  seLogsKept->setToolTip("After a run, older logs in the Kestar home are removed");
  auto* keptLabel = FieldLabel("Keep the &last", this);
  keptLabel->setBuddy(seLogsKept);
  // One row: the switch, then how many logs stay.
  logRows->addWidget(cbKeepLog, 0, 0);
  logRows->setColumnMinimumWidth(1, 16);
  logRows->addWidget(keptLabel, 0, 2);
  logRows->addWidget(seLogsKept, 0, 3);
  logRows->setColumnStretch(4, 1);
  layout->addLayout(logRows);
  layout->addStretch(1);
  AlignLabelColumns({lengths, schemes});

  connect(cbUsePunct, &QCheckBox::toggled, this, [this](bool on) { profile_.params.usePunctuation = on; });
  connect(seBLEUMaxN, &QSpinBox::valueChanged, this, [this](int n) { profile_.params.maxN = n; });
  connect(cbMatchType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (const int code = MatchTypeOfIndex(index); code >= 0)
      profile_.params.matchType = static_cast<unsigned char>(code);
    emit schemeChanged(index);
  });
  connect(cbRoots, &QComboBox::currentIndexChanged, this,
          [this](int index) { profile_.params.roots = cbRoots->itemData(index).toString().toStdString(); });
  connect(cbCalcMeteor, &QCheckBox::toggled, this, [this](bool on) { profile_.params.calcMeteor = on; });
  connect(cbKeepLog, &QCheckBox::toggled, this, [this](bool on) {
    logs_.keepLog = on;
    seLogsKept->setEnabled(on);
  });
  connect(seLogsKept, &QSpinBox::valueChanged, this, [this](int n) { logs_.logsKept = n; });
  ShowValues();
}

void GeneralPage::ShowValues() {
  const ScorerParams& p = profile_.params;
  const QSignalBlocker punct(cbUsePunct), scheme(cbMatchType), roots(cbRoots), meteor(cbCalcMeteor);
  cbUsePunct->setChecked(p.usePunctuation);
  SetQuietly(seBLEUMaxN, p.maxN);
  // A code outside the list leaves the selection as it is.
  if (const int index = IndexOfMatchType(p.matchType); index >= 0) cbMatchType->setCurrentIndex(index);
  // Roots the list does not hold (an unknown language in a profile) are shown as an item of their own.
  int rootsIndex = cbRoots->findData(QString::fromStdString(p.roots));
  if (rootsIndex < 0) {
    cbRoots->addItem(QString::fromStdString(p.roots), QString::fromStdString(p.roots));
    rootsIndex = cbRoots->count() - 1;
  }
  cbRoots->setCurrentIndex(rootsIndex);
  cbCalcMeteor->setChecked(p.calcMeteor);
  {
    const QSignalBlocker keep(cbKeepLog);
    cbKeepLog->setChecked(logs_.keepLog);
  }
  SetQuietly(seLogsKept, logs_.logsKept);
  seLogsKept->setEnabled(logs_.keepLog);
}

}  // namespace kestar
