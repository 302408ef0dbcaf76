#include "gui/ui/About.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <xlsxwriter.h>

namespace kestar {

namespace {

QString Pcre2Version() {
  char version[64] = {};
  if (pcre2_config(PCRE2_CONFIG_VERSION, version) < 0) return QString("%1.%2").arg(PCRE2_MAJOR).arg(PCRE2_MINOR);
  return QString::fromLatin1(version).section(' ', 0, 0);
}

}  // namespace

QString AboutBox::Version() { return QString(KESTAR_VERSION); }

QString AboutBox::Text() {
  return QString(
             "<h3>Kestar MT Evaluation Tool</h3>"
             "<p>Version %1</p>"
             "<p>Corpus BLEU, the Kestar score (BLEU with partial credit for related roots and feasible "
             "suffix pairs, oracle repair) and METEOR, with a detailed XML log of every credited n-gram.</p>"
             "<p>Licence: %2</p>"
             "<p>Built on:<br>"
             "Qt %3 (run time %4), LGPL v3<br>"
             "PCRE2 %5, BSD licence<br>"
             "libxlsxwriter %6, BSD licence</p>")
      .arg(Version(), KESTAR_LICENCE, QT_VERSION_STR, qVersion(), Pcre2Version(), LXW_VERSION);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Kestar");
  setModal(true);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(Text(), this);
  text->setObjectName("aboutText");
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setMinimumWidth(380);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
}

}  // namespace kestar
