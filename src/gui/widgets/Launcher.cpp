#include "gui/widgets/Launcher.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestar {

bool Launcher::Open(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool Launcher::OpenUrl(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

}  // namespace kestar
