// The About box as the main window opens it: the licence it names, and the
// licences of the libraries under its Licences button.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "GuiTestUtil.h"
#include "gui/ui/BLEU.h"
#include "gui/widgets/Bytes.h"

namespace kestar {

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void namesTheMitLicenceAndListsEveryLibrary() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    test::RecordingDialogs dialogs;
    test::RecordingLauncher launcher;
    TBLEUForm form(dialogs, launcher, Bytes(home.path()));
    form.show();
    QString text;
    QString licences;
    bool hiddenAtFirst = false;
    bool shownOnPress = false;
    QObject scope;
    QTimer::singleShot(100, &scope, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box) return;
      text = box->findChild<QLabel*>("aboutText")->text();
      auto* details = box->findChild<QPlainTextEdit*>("licenceDetails");
      hiddenAtFirst = !details->isVisible();
      QTest::mouseClick(box->findChild<QPushButton*>("btnLicences"), Qt::LeftButton);
      shownOnPress = details->isVisible();
      licences = details->toPlainText();
      box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseClick(form.findChild<QPushButton*>("btnAbout"), Qt::LeftButton);
    QVERIFY2(text.contains("Licence: MIT License"), qPrintable(text));
    QVERIFY(text.contains("The Kestar authors"));
    QVERIFY(hiddenAtFirst);
    QVERIFY(shownOnPress);
    QVERIFY(licences.contains("Kestar is under the MIT License (its text below)"));
    QVERIFY(licences.contains("Permission is hereby granted, free of charge"));
    const QList<QPair<QString, QString>> libraries{{"Qt 6", "LGPL-3.0"},
                                                   {"PCRE2", "BSD licence"},
                                                   {"libxlsxwriter", "BSD 2-clause"},
                                                   {"zlib", "zlib licence"},
                                                   {"ICU", "Unicode licence"},
                                                   {"CLI11", "BSD 3-clause"},
                                                   {"nlohmann-json", "MIT"},
                                                   {"Nettle", "LGPL v3 or GNU GPL v2"},
                                                   {"libxslt and libxml2", "MIT"},
                                                   {"Snowball (libstemmer)", "BSD 3-clause"}};
    for (const auto& [name, licence] : libraries) {
      const QString line = licences.section('\n' + name + ": ", 1).section('\n', 0, 0);
      QVERIFY2(line.contains(licence), qPrintable(name + ": " + line));
    }
  }
};

}  // namespace kestar

QTEST_MAIN(kestar::AboutBoxTest)
#include "AboutBoxTest.moc"
