#pragma once

#include <QString>
#include <QUrl>

namespace velmora {

// What the application's windows ask of the user's desktop: to show a web
// page, a folder, or the folder that holds a file. The windows use the
// desktop of the process (system()) unless they are given another; tests
// give them one that keeps what it was asked and opens nothing.
class Desktop {
public:
    virtual ~Desktop();

    // The page in the web browser.
    virtual void openWebPage(const QUrl& page) = 0;
    // The folder in the file manager.
    virtual void openFolder(const QString& folder) = 0;
    // The folder that holds the file, in the file manager.
    virtual void revealFile(const QString& file) = 0;

    // The user's skins folder, made first when it is missing.
    void openSkinsFolder();

    // The user's desktop, through its handlers for each kind of address.
    static Desktop& system();
};

} // namespace velmora
