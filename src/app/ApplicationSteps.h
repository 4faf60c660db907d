#pragma once

#include "core/WindowState.h"
#include "skin/SkinManifest.h"

#include <optional>

namespace velmora {

// What the application does in its own steps of the start-up, and in the
// step that opens the first windows. The composition root carries them out
// on the parts it holds.
class ApplicationSteps {
public:
    virtual ~ApplicationSteps() = default;

    // The menus and keys.
    virtual void setupMenu() = 0;
    // Alt+Space shows or hides the application.
    virtual void registerHotkey() = 0;
    // The tray item.
    virtual void showStatusItem() = 0;
    // Answers requests from later instances.
    virtual void startServiceProvider() = 0;
    // Opens one device window, restored from the state when given.
    virtual void openWindow(const SkinManifest& skin, const std::optional<WindowState>& state) = 0;
    // The first launch's welcome window.
    virtual void showWelcome() = 0;
    // Once the first windows are open: the request of this command line.
    virtual void afterFirstWindows() = 0;
};

} // namespace velmora
