// Helpers of the Qt Test programs: a Dialogs seam that records every box and
// answers file choosers from a queue, and small file helpers.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <map>

#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Launcher.h"

namespace kestar::test {

// Records what the window asks to open; when `opens` is false, the failure
// is reported at once.
class RecordingLauncher : public Launcher {
 public:
  QStringList opened;
  bool opens = true;
  void Open(const QString& path, QObject*, Failure failed) override {
    opened << path;
    if (!opens) failed();
  }
  void OpenUrl(const QString& url, QObject*, Failure failed) override {
    opened << url;
    if (!opens) failed();
  }
};

class RecordingDialogs : public Dialogs {
 public:
  struct Box {
    QString kind;
    QString text;
  };
  QList<Box> boxes;
  QStringList fileAnswers;          // taken in order by the file choosers; empty means cancel
  QList<QStringList> filesAnswers;  // taken in order by the several-files chooser; none means cancel
  bool confirmAnswer = true;        // the answer to every Yes/No question

  void Error(QWidget*, const QString& text) override { boxes.append({"error", text}); }
  void Warning(QWidget*, const QString& text) override { boxes.append({"warning", text}); }
  void Information(QWidget*, const QString& text) override { boxes.append({"information", text}); }
  bool Confirm(QWidget*, const QString& text) override {
    boxes.append({"confirm", text});
    return confirmAnswer;
  }
  // Every file chooser opened: its filter list and where it started.
  struct Chooser {
    QString caption;
    QString filter;
    FileChooserStart start;
  };
  QList<Chooser> choosers;

  QStringList OpenFileNames(QWidget*, const QString& caption, const QString& filter,
                            const FileChooserStart& start) override {
    choosers.append({caption, filter, start});
    return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
  }
  QString OpenFileName(QWidget*, const QString& caption, const QString& filter,
                       const FileChooserStart& start) override {
    return NextFile(caption, filter, start);
  }
  QString SaveFileName(QWidget*, const QString& caption, const QString& filter,
                       const FileChooserStart& start) override {
    return NextFile(caption, filter, start);
  }

 private:
  QString NextFile(const QString& caption, const QString& filter, const FileChooserStart& start) {
    choosers.append({caption, filter, start});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
  }
};

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One member of a zip archive (an xlsx file), read with unzip.
inline QByteArray ZipMember(const QString& archive, const QString& member) {
  QProcess unzip;
  unzip.start("unzip", {"-p", archive, member});
  unzip.waitForFinished(30000);
  return unzip.readAllStandardOutput();
}

// One cell of the first worksheet of an .xlsx file: its type ("n" for a
// number, also when the attribute is left out), its stored value and the
// code of its number format ("General" when it has none).
struct XlsxCellInfo {
  QString type;
  QString value;
  QString format;
};

inline XlsxCellInfo XlsxCellAt(const QString& archive, const QString& ref) {
  const QString sheet = QString::fromUtf8(ZipMember(archive, "xl/worksheets/sheet1.xml"));
  const QString styles = QString::fromUtf8(ZipMember(archive, "xl/styles.xml"));
  XlsxCellInfo info;
  const QRegularExpressionMatch cell =
      QRegularExpression("<c r=\"" + ref + "\"([^>]*)>(?:<v>([^<]*)</v>)?").match(sheet);
  if (!cell.hasMatch()) return info;
  const QString attributes = cell.captured(1);
  const QRegularExpressionMatch type = QRegularExpression(" t=\"([^\"]*)\"").match(attributes);
  info.type = type.hasMatch() ? type.captured(1) : "n";
  info.value = cell.captured(2);
  const QRegularExpressionMatch style = QRegularExpression(" s=\"(\\d+)\"").match(attributes);
  info.format = "General";
  if (!style.hasMatch()) return info;
  const QString xfs = QRegularExpression("<cellXfs[^>]*>(.*)</cellXfs>").match(styles).captured(1);
  QStringList ids;
  for (const auto& xf : QRegularExpression("<xf numFmtId=\"(\\d+)\"").globalMatch(xfs)) ids << xf.captured(1);
  const QString id = ids.value(style.captured(1).toInt());
  static const std::map<QString, QString> builtIn{
      {"0", "General"}, {"3", "#,##0"}, {"4", "#,##0.00"}, {"9", "0%"}, {"10", "0.00%"}};
  if (const auto found = builtIn.find(id); found != builtIn.end()) {
    info.format = found->second;
  } else {
    const QRegularExpressionMatch custom =
        QRegularExpression("<numFmt numFmtId=\"" + id + "\" formatCode=\"([^\"]*)\"").match(styles);
    info.format = custom.captured(1).replace("&quot;", "\"").replace("&amp;", "&");
  }
  return info;
}

}  // namespace kestar::test
