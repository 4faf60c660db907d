#include "app/AppDelegate.h"

#include "app/AppWindows.h"
#include "app/ApplicationSteps.h"
#include "app/DeviceWindowActions.h"
#include "app/GlobalHotkey.h"
#include "app/LaunchSequence.h"
#include "app/MainMenu.h"
#include "app/StatusItemController.h"
#include "app/VelmoraServiceProvider.h"
#include "app/WindowRegistry.h"
#include "core/SettingsStore.h"
#include "device/DeviceWindowController.h"
#include "skin/SkinLoader.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QtDebug>

namespace velmora {

AppDelegate::AppDelegate(QStringList arguments, QObject* parent)
    : QObject(parent),
      m_windows(std::make_unique<WindowRegistry>(SettingsStore::shared(), SkinLoader::shared())),
      m_actions(std::make_unique<DeviceWindowActions>(*m_windows, SettingsStore::shared(), SkinLoader::shared())),
      m_appWindows(std::make_unique<AppWindows>(SkinLoader::shared(), *m_windows, *m_actions)),
      m_launchSteps(std::make_unique<LaunchSteps>(*this)),
      m_launch(std::make_unique<LaunchSequence>(std::move(arguments), SettingsStore::shared(), SkinLoader::shared(),
                                                *m_launchSteps))
{
    connect(m_windows.get(), &WindowRegistry::windowOpened, this, &AppDelegate::windowOpened);
    connect(m_windows.get(), &WindowRegistry::windowClosed, m_appWindows.get(), &AppWindows::forgetDeviceWindow);
    connect(m_windows.get(), &WindowRegistry::noWindowToShow, m_appWindows.get(), &AppWindows::showSkinPicker);
    // Closing the last device window leaves the application running, reachable
    // from the tray and the hot key.
    QApplication::setQuitOnLastWindowClosed(false);
    // A quit closes every window before the event loop ends: the windows are
    // saved on the way in (eventFilter), and ended sessions on the way out.
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, m_windows.get(), &WindowRegistry::terminate);
}

AppDelegate::~AppDelegate()
{
    qApp->removeEventFilter(this);
    // The device windows go before the windows and menus they refer to.
    m_windows.reset();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Before Qt closes the windows of a quitting application.
    if (event->type() == QEvent::Quit && watched == qApp)
        m_windows->terminate();
    return QObject::eventFilter(watched, event);
}

class AppDelegate::LaunchSteps final : public ApplicationSteps {
public:
    explicit LaunchSteps(AppDelegate& delegate) : m_delegate(delegate) {}

    void setupMenu() override { m_delegate.setupMenu(); }

    void registerHotkey() override
    {
        GlobalHotkey& hotkey = GlobalHotkey::shared();
        QObject::connect(&hotkey,
                         &GlobalHotkey::triggered,
                         m_delegate.m_windows.get(),
                         &WindowRegistry::toggleFrontmostWindow,
                         Qt::UniqueConnection);
        hotkey.registerHotkey(GlobalHotkey::spaceKeysym, GlobalHotkey::altModifier);
    }

    void showStatusItem() override
    {
        auto* item = new StatusItemController(&m_delegate);
        WindowRegistry* windows = m_delegate.m_windows.get();
        AppWindows* appWindows = m_delegate.m_appWindows.get();
        const DeviceWindowActions* actions = m_delegate.m_actions.get();
        QObject::connect(
            item, &StatusItemController::showAppRequested, windows, &WindowRegistry::toggleFrontmostWindow);
        // "New Tab" with no device window active asks for a skin instead.
        QObject::connect(item, &StatusItemController::newTabRequested, appWindows, [appWindows, actions] {
            if (!actions->newSession())
                appWindows->showSkinPicker();
        });
        QObject::connect(item, &StatusItemController::newWindowRequested, appWindows, &AppWindows::showSkinPicker);
        QObject::connect(item, &StatusItemController::settingsRequested, appWindows, &AppWindows::showSettings);
    }

    void startServiceProvider() override
    {
        AppDelegate* delegate = &m_delegate;
        auto* provider = new VelmoraServiceProvider(delegate);
        const DeviceWindowActions* actions = delegate->m_actions.get();
        QObject::connect(provider,
                         &VelmoraServiceProvider::openWindowRequested,
                         delegate,
                         [actions](const QString& folder) { actions->openWindow(folder); });
        QObject::connect(provider,
                         &VelmoraServiceProvider::openTabRequested,
                         delegate,
                         [actions](const QString& folder) { actions->openTab(folder); });
        QObject::connect(
            provider, &VelmoraServiceProvider::reopenRequested, delegate->m_windows.get(), &WindowRegistry::reopen);
        provider->openSkinPreview = [self = QPointer<AppDelegate>(delegate)](const QString& folder) {
            return self ? self->m_actions->openPreview(folder) : QString();
        };
        if (delegate->m_instanceClaimHandedOver) {
            if (delegate->m_instanceClaim)
                provider->serve(std::move(*delegate->m_instanceClaim));
            delegate->m_instanceClaim.reset();
        } else if (!provider->listen()) {
            qInfo().noquote() << QStringLiteral("[Velmora] Requests go to another running instance");
        }
        delegate->m_serviceProvider = provider;
    }

    void openWindow(const SkinManifest& skin, const std::optional<WindowState>& state) override
    {
        m_delegate.m_windows->open(skin, state);
    }

    void showWelcome() override { m_delegate.m_appWindows->showWelcomeThenPicker(); }

    void afterFirstWindows() override
    {
        if (m_delegate.m_startupRequest && m_delegate.m_serviceProvider)
            m_delegate.m_serviceProvider->perform(*m_delegate.m_startupRequest);
        m_delegate.m_startupRequest.reset();
    }

private:
    AppDelegate& m_delegate;
};

void AppDelegate::setInstanceClaim(std::optional<InstanceClaim> claim)
{
    m_instanceClaim = std::move(claim);
    m_instanceClaimHandedOver = true;
}

void AppDelegate::setupMenu()
{
    if (m_mainMenu)
        return;
    m_mainMenu = std::make_unique<MainMenu>(MainMenu::Parts{*m_actions, *m_appWindows, *m_windows});
    m_appWindows->setMainMenu(m_mainMenu.get());
    for (DeviceWindowController* controller : m_windows->controllers()) {
        controller->setApplicationMenu(m_mainMenu->menu());
        if (QWidget* window = controller->window())
            m_mainMenu->installOn(window, MainMenu::Scope::deviceWindow);
    }
}

void AppDelegate::windowOpened(DeviceWindowController* controller)
{
    AppWindows* appWindows = m_appWindows.get();
    connect(controller,
            &DeviceWindowController::skinPickerRequested,
            appWindows,
            [appWindows, target = QPointer(controller)] { appWindows->showChangeSkinPicker(target); });
    connect(controller, &DeviceWindowController::skinBuilderRequested, appWindows, &AppWindows::showSkinBuilder);
    connect(controller, &DeviceWindowController::settingsRequested, appWindows, &AppWindows::showSettings);
    if (m_mainMenu) {
        controller->setApplicationMenu(m_mainMenu->menu());
        if (QWidget* window = controller->window())
            m_mainMenu->installOn(window, MainMenu::Scope::deviceWindow);
    }
}

} // namespace velmora
