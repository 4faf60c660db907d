#include "app/LaunchSequence.h"

#include "app/ApplicationSteps.h"
#include "app/ClaudeStatuslineCleanup.h"
#include "app/DirtyStartSweep.h"
#include "app/FontRegistrar.h"
#include "app/LaunchStep.h"
#include "app/NotificationCenter.h"
#include "app/SkinLookup.h"
#include "core/AppPaths.h"
#include "core/SettingsStore.h"
#include "diagnostics/CrashReporter.h"
#include "skin/SkinLoader.h"

#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

// A step of the sequence's own list: what it does is the function it holds.
template <typename Function> class StepOf final : public LaunchStep {
public:
    StepOf(const char* name, Function function) : LaunchStep(QString::fromLatin1(name)), m_function(std::move(function))
    {
    }
    void run() override { m_function(); }

private:
    Function m_function;
};

template <typename Function> std::unique_ptr<LaunchStep> stepOf(const char* name, Function function)
{
    return std::make_unique<StepOf<Function>>(name, std::move(function));
}

} // namespace

LaunchSequence::LaunchSequence(QStringList arguments, SettingsStore& settings, SkinLoader& skins,
                               ApplicationSteps& application, QObject* parent)
    : QObject(parent),
      m_arguments(std::move(arguments)),
      m_settings(settings),
      m_skins(skins),
      m_application(application)
{
    m_steps.push_back(stepOf("migrateLegacyAppSupport", [] { AppPaths::migrateLegacyAppSupportIfNeeded(); }));
    m_steps.push_back(stepOf("installCrashHandlers", [] { CrashReporter::installHandlers(); }));
    m_steps.push_back(stepOf("registerBundledFonts", [] { FontRegistrar::registerBundledFonts(); }));
    m_steps.push_back(stepOf("loadSkins", [this] {
        m_skins.loadAll();
        m_skins.startWatching();
    }));
    m_steps.push_back(stepOf("repairDirtyStart", [this] {
        DirtyStartSweep::cleanStaleTempFiles();
        const std::vector<SkinManifest> skins = SkinLookup::skinList(m_skins);
        DirtyStartSweep::repairWindowState(m_settings, skins, DirtyStartSweep::Screens::current());
        DirtyStartSweep::prunePaletteOverrides(m_settings);
        DirtyStartSweep::repairDefaultSkin(m_settings, skins);
    }));
    m_steps.push_back(stepOf("removeStatuslineShim", [] { ClaudeStatuslineCleanup::uninstall(); }));
    m_steps.push_back(stepOf("setupMenu", [this] { m_application.setupMenu(); }));
    m_steps.push_back(stepOf("registerHotkey", [this] { m_application.registerHotkey(); }));
    m_steps.push_back(stepOf("showStatusItem", [this] { m_application.showStatusItem(); }));
    m_steps.push_back(
        stepOf("requestNotificationAuthorization", [] { NotificationCenter_::requestAuthorizationIfNeeded(); }));
    m_steps.push_back(stepOf("startServiceProvider", [this] { m_application.startServiceProvider(); }));
    m_steps.push_back(stepOf("continueLaunch", [this] {
        continueLaunch();
        m_application.afterFirstWindows();
    }));
    m_steps.push_back(stepOf("flushPendingCrashReports", [] { CrashReporter::flushPending(); }));
}

LaunchSequence::~LaunchSequence() = default;

LaunchStep* LaunchSequence::step(const QString& name) const
{
    const auto found = std::find_if(
        m_steps.begin(), m_steps.end(), [&](const std::unique_ptr<LaunchStep>& step) { return step->name() == name; });
    return found != m_steps.end() ? found->get() : nullptr;
}

std::unique_ptr<LaunchStep> LaunchSequence::replaceStep(std::unique_ptr<LaunchStep> step)
{
    for (std::unique_ptr<LaunchStep>& place : m_steps) {
        if (place->name() == step->name())
            return std::exchange(place, std::move(step));
    }
    return nullptr;
}

void LaunchSequence::run()
{
    // The steps run from a list of their own: a step may not change the steps
    // still to run.
    const std::vector<std::unique_ptr<LaunchStep>> steps = std::exchange(m_steps, {});
    for (const std::unique_ptr<LaunchStep>& step : steps) {
        step->run();
        emit stepFinished(step->name());
    }
}

std::optional<SkinManifest> LaunchSequence::parsePreviewSkinArg() const
{
    const qsizetype option = m_arguments.indexOf(QStringLiteral("--preview-skin"), 1);
    if (option < 0 || option + 1 >= m_arguments.size())
        return std::nullopt;
    const QString argument = m_arguments.at(option + 1);
    qInfo().noquote() << QStringLiteral("[Velmora] Preview skin requested: ") + argument;
    std::optional<SkinManifest> skin = m_skins.loadSingle(QFileInfo(argument).absoluteFilePath());
    if (!skin)
        qInfo().noquote() << QStringLiteral("[Velmora] Failed to load preview skin from ") + argument;
    return skin;
}

void LaunchSequence::continueLaunch()
{
    if (const std::optional<SkinManifest> preview = parsePreviewSkinArg()) {
        m_application.openWindow(*preview, std::nullopt);
        return;
    }
    SettingsData& settings = m_settings.data();
    const std::vector<SkinManifest> skins = SkinLookup::skinList(m_skins);
    if (settings.restoreWindows && !settings.lastWindows.isEmpty()) {
        // The list is copied: opening windows may save the settings.
        const QList<WindowState> saved = settings.lastWindows;
        bool opened = false;
        for (const WindowState& state : saved) {
            if (const std::optional<SkinManifest> skin = SkinLookup::savedSkin(state, skins)) {
                m_application.openWindow(*skin, state);
                opened = true;
            }
        }
        if (opened)
            return;
    }
    if (settings.hasLaunchedBefore) {
        m_application.openWindow(SkinLookup::skinNamedOrHandheld(settings.defaultSkin, skins), std::nullopt);
        return;
    }
    settings.hasLaunchedBefore = true;
    m_settings.save();
    m_application.showWelcome();
}

} // namespace velmora
