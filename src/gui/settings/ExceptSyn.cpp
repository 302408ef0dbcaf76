#include "gui/settings/ExceptSyn.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/settings/TableModels.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Navigator.h"
#include "settings/Profile.h"

namespace kestar {

TExceptSynForm::TExceptSynForm(Profile& profile, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      profile_(profile),
      model_(new ExceptSynModel(profile, this)),
      grid_(new DataGrid(this)),
      navigator_(new Navigator(this)) {
  setObjectName("exceptSynForm");
  setWindowTitle("Exceptional Synonyms...");
  setModal(true);

  grid_->setObjectName("exceptSynGrid");
  grid_->SetModel(model_);
  grid_->SetGroupPanelVisible(false);
  grid_->SetFilterRowVisible(false);
  grid_->SetSortingEnabled(false);
  grid_->SetEditable(true);
  grid_->SetMaxLength(ExceptSynModel::kWord1, static_cast<int>(kExceptWordWidth));
  grid_->SetMaxLength(ExceptSynModel::kWord2, static_cast<int>(kExceptWordWidth));
  grid_->SetMaxLength(ExceptSynModel::kPos, static_cast<int>(kExceptPosWidth));
  grid_->SetSummary(ExceptSynModel::kWord1, {DataGrid::SummaryKind::Count, "Count = ,0"});
  grid_->confirmDelete = [this, &dialogs] { return dialogs.Confirm(this, "Do you really want to delete this row?"); };
  QTableView* table = grid_->tableView();
  table->setColumnWidth(ExceptSynModel::kWord1, 140);
  table->setColumnWidth(ExceptSynModel::kWord2, 140);
  table->horizontalHeader()->setStretchLastSection(true);
  navigator_->setObjectName("exceptSynNavigator");
  navigator_->SetGrid(grid_);

  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("btnCancel");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(navigator_);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(bottom);
  connect(ok, &QPushButton::clicked, this, &TExceptSynForm::accept);
  connect(cancel, &QPushButton::clicked, this, &TExceptSynForm::reject);
  resize(460, 360);
}

void TExceptSynForm::BeginReplace() {
  grid_->Cancel();
  model_->BeginReplace();
}

void TExceptSynForm::EndReplace() {
  model_->EndReplace();
  if (model_->rowCount() > 0) grid_->SetCurrentRow(0);
}

void TExceptSynForm::Reorder() {
  BeginReplace();
  profile_.SetExceptSyn(std::move(profile_.exceptSyn));
  EndReplace();
}

void TExceptSynForm::accept() {
  grid_->Post();
  Reorder();
  QDialog::accept();
}

void TExceptSynForm::reject() {
  grid_->Cancel();
  Reorder();
  QDialog::reject();
}

}  // namespace kestar
