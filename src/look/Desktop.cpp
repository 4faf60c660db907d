#include "look/Desktop.h"

#include "core/AppPaths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace velmora {
namespace {

class SystemDesktop final : public Desktop {
public:
    void openWebPage(const QUrl& page) override { QDesktopServices::openUrl(page); }
    void openFolder(const QString& folder) override { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }
    // File managers are told to open a folder, not to select a file in it.
    void revealFile(const QString& file) override { openFolder(QFileInfo(file).absolutePath()); }
};

} // namespace

Desktop::~Desktop() = default;

void Desktop::openSkinsFolder()
{
    const QString folder = AppPaths::skinsDir();
    QDir().mkpath(folder);
    openFolder(folder);
}

Desktop& Desktop::system()
{
    static SystemDesktop desktop;
    return desktop;
}

} // namespace velmora
