#include "gui/ui/About.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <xlsxwriter.h>

#include "gui/widgets/Fields.h"

namespace kestar {

namespace {

QString Pcre2Version() {
  char version[64] = {};
  if (pcre2_config(PCRE2_CONFIG_VERSION, version) < 0) return QString("%1.%2").arg(PCRE2_MAJOR).arg(PCRE2_MINOR);
  return QString::fromLatin1(version).section(' ', 0, 0);
}

// Kestar's own licence, the one named in the box.
constexpr const char* kMitText =
    "Copyright (c) 2026 The Kestar authors\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
    "associated documentation files (the \"Software\"), to deal in the Software without restriction, including "
    "without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell "
    "copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the "
    "following conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial "
    "portions of the Software.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT "
    "LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO "
    "EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER "
    "IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE "
    "USE OR OTHER DEALINGS IN THE SOFTWARE.";

struct Library {
  const char* name;
  const char* licence;
  const char* use;
};

// The libraries the programs link, as the manual and the package's copyright file list them.
constexpr Library kLibraries[] = {
    {"Qt 6", "GNU Lesser General Public License v3 (LGPL-3.0)", "the desktop program"},
    {"PCRE2", "BSD licence (3-clause, with the PCRE2 exception)", "regular expressions"},
    {"libxlsxwriter", "BSD 2-clause licence", "the Excel export"},
    {"zlib", "zlib licence", "compression for libxlsxwriter"},
    {"ICU", "Unicode licence (Unicode-DFS-2016)", "Unicode lower case"},
    {"CLI11", "BSD 3-clause licence", "the command-line options"},
    {"nlohmann-json", "MIT License", "JSON"},
    {"Nettle", "GNU LGPL v3 or GNU GPL v2 (or later)", "SHA-256"},
    {"libxslt and libxml2", "MIT License", "the log as a web page"},
    {"Snowball (libstemmer)", "BSD 3-clause licence", "stems as roots"},
};

}  // namespace

QString AboutBox::LicenceText() {
  QString text = QString(
                     "Kestar is under the %1 (its text below). It links these libraries, each under its own "
                     "licence:\n")
                     .arg(KESTAR_LICENCE);
  for (const Library& library : kLibraries) {
    text += QString("\n%1: %2 (%3)").arg(library.name, library.licence, library.use);
  }
  return text +
         "\n\nThe full texts are in the LICENSE file and, in the Debian package, in "
         "/usr/share/doc/kestar/copyright.\n\n" +
         kMitText;
}

QString AboutBox::Version() { return QString(KESTAR_VERSION); }

QString AboutBox::Text() {
  return QString(
             "<h3>Kestar MT Evaluation Tool</h3>"
             "<p>Version %1</p>"
             "<p>Corpus BLEU, the Kestar score (BLEU with partial credit for related roots and feasible "
             "suffix pairs, oracle repair) and METEOR, with a detailed XML log of every credited n-gram.</p>"
             "<p>Licence: %2<br>Copyright (c) 2026 The Kestar authors</p>"
             "<p>Built on:<br>"
             "Qt %3 (run time %4), LGPL v3<br>"
             "PCRE2 %5, BSD licence<br>"
             "libxlsxwriter %6, BSD licence<br>"
             "and ICU, CLI11, nlohmann-json, Nettle, libxslt, libxml2, Snowball and zlib: see Licences</p>")
      .arg(Version(), KESTAR_LICENCE, QT_VERSION_STR, qVersion(), Pcre2Version(), LXW_VERSION);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Kestar");
  setModal(true);
  auto* icon = new QLabel(this);
  // The program's icon where it is installed, else the information sign.
  const QIcon programIcon = QApplication::windowIcon();
  icon->setPixmap(
      (programIcon.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation) : programIcon).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new WrappedLabel(Text(), this);
  text->setObjectName("aboutText");
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setMinimumWidth(380);
  // The licences under a button, as a message box keeps its details.
  auto* details = new QPlainTextEdit(LicenceText(), this);
  details->setObjectName("licenceDetails");
  details->setReadOnly(true);
  details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  details->setMinimumHeight(220);
  details->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  auto* licences = buttons->addButton("Show &Licences...", QDialogButtonBox::ActionRole);
  licences->setObjectName("btnLicences");
  licences->setCheckable(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(licences, &QPushButton::toggled, this, [this, details, licences](bool shown) {
    details->setVisible(shown);
    licences->setText(shown ? "Hide &Licences" : "Show &Licences...");
    adjustSize();
  });
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(details);
  layout->addWidget(buttons);
  buttons->button(QDialogButtonBox::Ok)->setFocus();
}

}  // namespace kestar
