#pragma once

#include "skin/SkinManifest.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class ApplicationSteps;
class LaunchStep;
class SettingsStore;
class SkinLoader;

// The application's start-up: the steps run once each, in this order, and
// nothing in them stops the sequence:
//   1 migrateLegacyAppSupport   the support folders of earlier releases
//   2 installCrashHandlers      crash reports for fatal signals and exceptions
//   3 registerBundledFonts      the resource folder's fonts
//   4 loadSkins                 scan the skin folders, then watch the user's
//   5 repairDirtyStart          stale temporary file, saved windows, palette
//                               overrides, default skin (needs the skins)
//   6 removeStatuslineShim      the old status-line shim in ~/.claude
//   7 setupMenu                 the application's menus and keys
//   8 registerHotkey            Alt+Space shows or hides the application
//   9 showStatusItem            the tray item
//  10 requestNotificationAuthorization  nothing to ask on Linux
//  11 startServiceProvider      requests from later instances
//  12 continueLaunch            the first windows, then afterFirstWindows
//  13 flushPendingCrashReports  upload earlier crash reports in the background
// Steps 7 to 11 and the windows of step 12 are the application's: it carries
// them out (ApplicationSteps). Main thread.
class LaunchSequence final : public QObject {
    Q_OBJECT

public:
    // arguments: the command line, the program first (for "--preview-skin").
    // The application outlives the sequence.
    LaunchSequence(QStringList arguments, SettingsStore& settings, SkinLoader& skins, ApplicationSteps& application,
                   QObject* parent = nullptr);
    ~LaunchSequence() override;

    // The steps, in order. Replace or add steps before run().
    std::vector<std::unique_ptr<LaunchStep>>& steps() { return m_steps; }
    // The step of that name, or none.
    LaunchStep* step(const QString& name) const;
    // Puts the step in the place of the one of its name and returns that
    // one; none, and nothing put, when no step has the name.
    std::unique_ptr<LaunchStep> replaceStep(std::unique_ptr<LaunchStep> step);
    // Runs the steps once each, in order, and lets go of them.
    void run();

    // Opens the first windows: the preview skin, else the saved windows, else
    // the default skin, else (first launch) the welcome window.
    void continueLaunch();
    // The skin in the folder after the first "--preview-skin", or none.
    std::optional<SkinManifest> parsePreviewSkinArg() const;

signals:
    // After each step.
    void stepFinished(const QString& name);

private:
    QStringList m_arguments;
    SettingsStore& m_settings;
    SkinLoader& m_skins;
    ApplicationSteps& m_application;
    std::vector<std::unique_ptr<LaunchStep>> m_steps;
};

} // namespace velmora
