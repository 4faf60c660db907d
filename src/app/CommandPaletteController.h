#pragma once

#include "app/PaletteState.h"
#include "skin/SkinManifest.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class CommandPaletteView;

// The device window a palette opens over, and how many sessions it offers.
// Once the window is destroyed the anchored entries do nothing.
struct PaletteAnchor {
    QPointer<QWidget> window;
    int sessionCount = 0;
};

// The command palette: a borderless floating panel of 500 × 360 over the
// device window it was opened for, made once and then shown and hidden.
// Choosing an entry performs it and hides the panel; Escape hides it. The
// palette performs nothing itself: its signals ask for the entries, the
// anchored ones naming the window the palette was opened over (not whichever
// window is active once the palette has taken the focus).
class CommandPaletteController final : public QObject {
    Q_OBJECT

public:
    static constexpr QSize panelSize{500, 360};
    static constexpr int raise = 40;

    // The loaded skins the palette offers.
    using SkinList = std::function<std::vector<SkinManifest>()>;

    // skins: none when not given.
    explicit CommandPaletteController(SkinList skins, QObject* parent = nullptr);
    ~CommandPaletteController() override;

    // Reloads the entries for the anchor (none: no session entries), clears
    // the query, places the panel centred on the anchor window and raised
    // 40 pixels (centred on the screen without one), then brings it to the
    // front with the keyboard focus in its field.
    void open(std::optional<PaletteAnchor> anchor);
    void close();

    // Where the panel goes for an anchor window's frame: centred on it and
    // raised, then moved as little as it takes to lie inside the screen's
    // available area (its top left corner first when it is larger).
    static QPoint placement(const QRect& anchorFrame, const QRect& available = {});

    PaletteState& state() { return m_state; }
    CommandPaletteView* panel() const { return m_panel.get(); }

    // Performs the entry's action, as choosing it in the panel does (without
    // hiding the panel): emits its request. An anchored entry asks for nothing
    // without an anchor or once its window is gone, a skin entry nothing once
    // no loaded skin has its name.
    void run(const PaletteEntry& entry);

signals:
    // The anchored entries, for the window the palette was opened over.
    void changeSkinRequested(QWidget* window, const SkinManifest& skin);
    void switchSessionRequested(QWidget* window, int index);
    void newSessionRequested(QWidget* window);
    // The next skin, in that window.
    void cycleSkinRequested(QWidget* window);
    void openSkinPickerRequested();
    void openSettingsRequested();

private:
    std::vector<SkinManifest> currentSkins() const;

    SkinList m_skins;
    PaletteState m_state;
    std::optional<PaletteAnchor> m_anchor;
    std::unique_ptr<CommandPaletteView> m_panel;
};

} // namespace velmora
