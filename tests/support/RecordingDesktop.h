#pragma once

#include "look/Desktop.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmora::test {

// A desktop that opens nothing and keeps what it was asked to show.
class RecordingDesktop final : public Desktop {
public:
    void openWebPage(const QUrl& page) override { webPages.append(page); }
    void openFolder(const QString& folder) override { folders.append(folder); }
    void revealFile(const QString& file) override { revealedFiles.append(file); }

    QList<QUrl> webPages;
    QStringList folders;
    QStringList revealedFiles;
};

} // namespace velmora::test
